#pragma once
#include "framework/core/CObject.h"

// State of one command's user-interface items (menu item, toolbar button) while it is updated.
class CCmdUI {
public:
    explicit CCmdUI(UINT nID) : m_nID(nID) {}
    virtual ~CCmdUI() = default;
    virtual void Enable(BOOL bOn = TRUE) {
        m_bEnabled = bOn;
        m_bEnableChanged = TRUE;
    }
    virtual void SetCheck(int nCheck = 1) { m_nCheck = nCheck; }

    UINT m_nID;
    BOOL m_bEnabled{TRUE};
    BOOL m_bEnableChanged{FALSE};
    int m_nCheck{0};
};

// Commands are routed as calls, not tables: an override handles the ids it knows and passes the
// rest to its base. pCmdUI null: carry the command out; otherwise: fill in its state. TRUE: handled.
class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    virtual BOOL OnCmdMsg(UINT nID, CCmdUI* pCmdUI);
};
