#pragma once
// Tool bar and status bar of a frame. The frame hosts them (top / bottom); the View menu's bar
// commands show or hide the bar with that id.
#include <memory>
#include <vector>

#include "framework/ui/CWnd.h"

class CFrameWnd;

class CControlBar : public CWnd {
    DECLARE_DYNAMIC(CControlBar)
public:
    DWORD GetBarStyle() const { return m_dwStyle; }
    virtual void SetBarStyle(DWORD dwStyle) { m_dwStyle = dwStyle; }
    void EnableDocking(DWORD dwDockStyle) { m_dwDockStyle = dwDockStyle; }
    DWORD GetDockStyle() const { return m_dwDockStyle; }
    UINT GetDlgCtrlID() const { return m_nID; }
    // The frame calls it when the event queue has run empty: bring the bar's items up to date
    // through pTarget->UpdateCommandUI.
    virtual void OnUpdateCmdUI(CFrameWnd* /*pTarget*/, BOOL /*bDisableIfNoHndler*/) {}

protected:
    DWORD m_dwStyle{0};
    DWORD m_dwDockStyle{0};
    UINT m_nID{0};
};

class CToolBar : public CControlBar {
    DECLARE_DYNAMIC(CToolBar)
public:
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT nID = AFX_IDW_TOOLBAR);
    // Buttons and images of toolbar resource nIDResource.
    BOOL LoadToolBar(UINT nIDResource);
    void SetBarStyle(DWORD dwStyle) override;
};

class CStatusBar : public CControlBar {
    DECLARE_DYNAMIC(CStatusBar)
public:
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                UINT nID = AFX_IDW_STATUS_BAR);
    // Pane texts come from the string table by id; ID_SEPARATOR is the message pane.
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
    void SetPaneText(int nIndex, const char* lpszNewText);
    CString GetPaneText(int nIndex) const;
    int GetCount() const { return static_cast<int>(m_ids.size()); }

private:
    std::vector<UINT> m_ids;
};
