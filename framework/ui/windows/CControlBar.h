#pragma once
// Tool bar and status bar of a frame. The frame hosts them (top / bottom); the View menu's bar
// commands show or hide the bar with that id.
#include <functional>
#include <memory>
#include <vector>

#include "framework/ui/windows/CWnd.h"

class CFrameWnd;
class QAction;
class QMainWindow;
class QLabel;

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
    // The frame the bar was created in; null before Create.
    CFrameWnd* GetParentFrame() const;

protected:
    // Create of both bars: makes the bar's widget in a frame's main window and hands it to the
    // frame; FALSE, with nothing left behind, when the parent is no frame or the frame refuses it.
    BOOL CreateInFrame(CWnd* pParentWnd, DWORD dwStyle, UINT nID,
                       const std::function<QWidget*(QMainWindow*)>& makeWidget);

    DWORD m_dwStyle{0};
    DWORD m_dwDockStyle{0};
    UINT m_nID{0};
};

class CToolBar : public CControlBar {
    DECLARE_DYNAMIC(CToolBar)
public:
    CToolBar();
    ~CToolBar() override;
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP,
                UINT nID = AFX_IDW_TOOLBAR);
    // Buttons and images of toolbar resource nIDResource.
    BOOL LoadToolBar(UINT nIDResource);
    // CBRS_TOOLTIPS: tool tips on the buttons; CBRS_FLYBY: a button's prompt in the message pane
    // while the pointer is over it.
    void SetBarStyle(DWORD dwStyle) override;
    // Enables each button as the command route says.
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

    // Items in order, separators included (id 0).
    int GetCount() const;
    UINT GetItemID(int nIndex) const;
    QAction* GetButtonAction(int nIndex) const;

private:
    struct ButtonItem {
        UINT nID;
        QAction* action;  // owned by the bar's widget
    };
    std::vector<ButtonItem> m_buttons;
};

class CStatusBar : public CControlBar {
    DECLARE_DYNAMIC(CStatusBar)
public:
    CStatusBar();
    ~CStatusBar() override;
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                UINT nID = AFX_IDW_STATUS_BAR);
    // Pane texts come from the string table by id; ID_SEPARATOR is the message pane, which takes
    // the free width and starts with the idle text. FALSE when an indicator's text is missing.
    // An indicator pane (ID_INDICATOR_CAPS, _NUM, _SCRL, _KANA) shows its text while its key
    // state is on, and is empty otherwise or where the key state cannot be read.
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
    void SetPaneText(int nIndex, const char* lpszNewText);
    CString GetPaneText(int nIndex) const;
    int GetCount() const { return static_cast<int>(m_ids.size()); }
    UINT GetItemID(int nIndex) const;
    // Brings the indicator panes up to date with the key states.
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

    // Where this bar's key states come from: answers whether an indicator's key state is on.
    // Empty: the display's own (X11 keyboard indicators where available). Tests set their own.
    using KeyStateProbe = std::function<bool(UINT nIndicatorID)>;
    void SetKeyStateProbe(KeyStateProbe probe);

private:
    void RefreshIndicators();
    bool KeyStateOn(UINT nID) const;

    KeyStateProbe m_keyStateProbe;
    std::vector<UINT> m_ids;
    std::vector<CString> m_texts;  // indicator texts, loaded once
    std::vector<QLabel*> m_panes;  // owned by the bar's widget
    bool m_bWatchingKeys{false};
};
