#pragma once
// A top-level window with a menu, control bars and a client (the panes). It routes commands
// active pane -> document -> frame -> application, handles the View menu's bar commands, shows
// command prompts in the status bar's message pane, and asks its document before it closes.
#include <QMetaObject>
#include <memory>
#include <vector>

#include "framework/ui/windows/CWnd.h"

class CControlBar;
class CDocument;
class CView;
struct CCreateContext;
class QMainWindow;

class CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)
public:
    CFrameWnd();
    ~CFrameWnd() override;

    // Makes the hidden window: PreCreateWindow, the window, AfxLoadFrameResources(nIDResource),
    // OnCreate (whose base runs OnCreateClient with pContext). FALSE: nothing is left of it.
    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    // Hides the window first, then destroys it (OnDestroy, then the panes and the bars).
    BOOL DestroyWindow() override;

    // The window's client area below the menu bar, without control bars: where the panes go.
    void GetClientRect(CRect* lpRect) const;

    CView* GetActiveView() const { return m_pActiveView; }
    // bNotify: the views hear OnActivateView (the new one takes the focus).
    void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
    CDocument* GetActiveDocument() const;
    // Sends OnInitialUpdate to every pane, retitles, and shows the frame if bMakeVisible.
    void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
    // Shows (restoring if minimised) and activates the frame; the active view keeps the focus.
    virtual void ActivateFrame(int nCmdShow = -1);

    // Docking is thin: a toolbar stays at the top, a status bar at the bottom.
    void EnableDocking(DWORD dwDockStyle);
    void DockControlBar(CControlBar* pBar);
    void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay);
    CControlBar* GetControlBar(UINT nID) const;
    // Called by a bar's Create: the frame hosts pBarWidget (a QToolBar at the top, a QStatusBar at
    // the bottom) and routes the bar's View command. FALSE for any other kind of widget.
    BOOL AddControlBar(CControlBar* pBar, QWidget* pBarWidget);

    // The status bar's message pane; SetMessageText(nID) shows the first line of string nID.
    void SetMessageText(const char* lpszText);
    void SetMessageText(UINT nID);
    virtual void GetMessageString(UINT nID, CString& rMessage) const;
    // The idle text, string 57345.
    void ShowIdleMessage() { SetMessageText(AFX_IDS_IDLEMESSAGE); }

    // The frame's own title (first field of the document string); with FWS_ADDTOTITLE the caption
    // is "<document title> - <frame title>".
    void SetTitle(const char* lpszTitle);
    const CString& GetTitle() const { return m_strTitle; }
    virtual void OnUpdateFrameTitle(BOOL bAddToTitle);

    // Commands from menus, accelerators and toolbar buttons enter here, guarded: an exception
    // from a handler is reported and the loop goes on.
    void ExecuteCommand(UINT nID);
    // Fills in one item's state along the command route; an item nobody handles is disabled
    // when bDisableIfNoHandler.
    void UpdateCommandUI(CCmdUI& cmdUI, BOOL bDisableIfNoHandler);
    // Updates every bar's items (the framework does it when the event queue runs empty).
    void OnIdleUpdateCmdUI();

    BOOL OnCmdMsg(UINT nID, CCmdUI* pCmdUI) override;

    // Framework use: the client window (a splitter or a single view) fills the client area.
    void SetClientWindow(CWnd* pClient);
    // Framework use: views created in this frame.
    void AddFrameView(CView* pView);
    void RemoveFrameView(CView* pView);
    const std::vector<CView*>& GetFrameViews() const { return m_views; }

    QMainWindow* GetMainWindow() const;
    UINT GetResourceID() const { return m_nIDResource; }
    DWORD GetStyle() const { return m_dwStyle; }

protected:
    // Base: a single view of pContext's view class as the client.
    virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    // Base: OnCreateClient; -1 if it fails.
    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;
    // Base: destroys the panes and leaves the active view unset.
    void OnDestroy() override;
    // The frame's own step of the command route; base: the View menu's bar commands. A derived
    // frame handles its commands here (not in OnCmdMsg, which would put them before the pane).
    virtual BOOL OnFrameCmdMsg(UINT nID, CCmdUI* pCmdUI);
    // The close box and ID_APP_EXIT: the document's CanCloseFrame, then the application closes
    // its documents (this frame with them) and ends the loop.
    virtual void OnClose();
    // The close box's request. Refused while a box or dialog is open; while a blocking call waits
    // it is held. OnClose then runs once, from the main loop, never inside another loop.
    void RequestClose();

private:
    friend class FrameWindowAccess;
    void RunIdleUpdate();
    void PostHeldClose();
    void HoldCloseForMainLoop();
    static bool CanCloseNow();
    CCreateContext* m_pCreateContext{nullptr};
    CView* m_pActiveView{nullptr};
    std::vector<CView*> m_views;
    std::vector<CControlBar*> m_bars;
    CWnd* m_pClient{nullptr};
    std::unique_ptr<CWnd> m_pOwnedClient;  // the base OnCreateClient's single view
    CString m_strTitle;
    UINT m_nIDResource{0};
    DWORD m_dwStyle{0};
    bool m_bInIdleUpdate{false};
    bool m_bClosePending{false};
    bool m_bClosePosted{false};
    QMetaObject::Connection m_closeHeldHook;  // while a close is held for the main loop
};
