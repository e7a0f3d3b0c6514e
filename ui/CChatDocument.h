#pragma once
// What the panes need of the document they show. The program's document derives from this, so a
// pane never sees the driver or the link behind it.
#include <cstddef>
#include <deque>

#include "framework/core/CString.h"
#include "framework/ui/documents/CDocument.h"

class CChatDocument : public CDocument {
    DECLARE_DYNAMIC(CChatDocument)
public:
    // One line the user typed, to the partner (nothing when there is no link to send on).
    virtual void SendChatLine(const CString& strText) = 0;

    // The relay sends every text back to its sender too. The document notes what it sent; the log
    // asks of each text that arrives whether it is the echo of one of those, and the user is then
    // not called to the window for their own line.
    void NoteSentText(const CString& strText);
    // TRUE once for each noted text, in order: an echo takes its text and every older one (which
    // the relay will not send back any more).
    BOOL TakeOwnEcho(const char* lpszText);
    // Forgets what was sent on the link that ends.
    void DeleteContents() override;

    // Texts noted and not yet echoed; beyond this the oldest is forgotten (its echo then counts as
    // the partner's, which costs at most one notification).
    static constexpr std::size_t kMaxUnechoed = 64;

private:
    std::deque<CString> m_unechoed;
};
