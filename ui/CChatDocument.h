#pragma once
// What the panes need of the document they show. The program's document derives from this, so a
// pane never sees the driver or the link behind it.
#include "framework/core/CString.h"
#include "framework/ui/CDocument.h"

class CChatDocument : public CDocument {
    DECLARE_DYNAMIC(CChatDocument)
public:
    // One line the user typed, to the partner (nothing when there is no link to send on).
    virtual void SendChatLine(const CString& strText) = 0;
};
