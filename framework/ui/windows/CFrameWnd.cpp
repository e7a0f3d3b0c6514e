#include "framework/ui/windows/CFrameWnd.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <algorithm>

#include "framework/core/BlockingCall.h"
#include "framework/core/Dispatch.h"
#include "framework/core/StringTable.h"
#include "framework/ui/app/CWinApp.h"
#include "framework/ui/app/ExceptionHandler.h"
#include "framework/ui/app/IdleUpdate.h"
#include "framework/ui/app/ModalScope.h"
#include "framework/ui/documents/CDocument.h"
#include "framework/ui/resources/FrameResources.h"
#include "framework/ui/windows/AccessibleText.h"
#include "framework/ui/windows/CControlBar.h"
#include "framework/ui/windows/CCreateContext.h"
#include "framework/ui/windows/CView.h"

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

// Reaches the frame's close request from its window.
class FrameWindowAccess {
public:
    static void RequestClose(CFrameWnd& frame) { frame.RequestClose(); }
};

namespace {

// The frame's window. The close box is answered later, from the event loop: closing destroys this
// very widget, which must not happen inside its own event handler (nor inside a menu's).
class FrameWindow : public QMainWindow {
public:
    FrameWindow() = default;

protected:
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        if (auto* frame = static_cast<CFrameWnd*>(CWnd::FromWidget(this)))
            FrameWindowAccess::RequestClose(*frame);
    }
};

// The system's default size for a new top-level window: three quarters of the screen.
QSize DefaultFrameSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return {640, 480};
    const QSize avail = screen->availableGeometry().size();
    return {std::max(avail.width() * 3 / 4, 320), std::max(avail.height() * 3 / 4, 240)};
}

}  // namespace

CFrameWnd::CFrameWnd() {
    AfxInstallUiExceptionHandler();
}

CFrameWnd::~CFrameWnd() {
    // A derived frame's embedded client and bars are gone by now; the views left the list as they went.
    m_pClient = nullptr;
    m_bars.clear();
    if (IsCreated()) CFrameWnd::DestroyWindow();
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
    return CWnd::PreCreateWindow(cs);
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                          CCreateContext* pContext) {
    if (IsCreated()) return FALSE;
    m_nIDResource = nIDResource;
    CREATESTRUCT cs;
    cs.style = dwDefaultStyle;
    const QSize size = DefaultFrameSize();
    cs.cx = size.width();
    cs.cy = size.height();
    if (!PreCreateWindow(cs)) return FALSE;
    m_dwStyle = cs.style;

    auto* window = new FrameWindow;
    window->resize(cs.cx, cs.cy);
    Attach(window, pParentWnd);

    // The bars' items follow the state of the moment the queue runs dry, as idle processing does.
    idleupdate::Install(window, [this] { RunIdleUpdate(); });
    // The pane that takes the focus becomes the active view, as a click into it makes it.
    QObject::connect(qApp, &QApplication::focusChanged, window, [this](QWidget* /*old*/, QWidget* now) {
        for (QWidget* w = now; w != nullptr && w != m_pWidget; w = w->parentWidget()) {
            CWnd* wnd = CWnd::FromWidget(w);
            if (wnd == nullptr || !wnd->IsKindOf(RUNTIME_CLASS(CView))) continue;
            auto* view = static_cast<CView*>(wnd);
            if (std::find(m_views.begin(), m_views.end(), view) != m_views.end() && view != m_pActiveView)
                AfxGuardedDispatch([this, view] { SetActiveView(view, TRUE); });
            return;
        }
    });

    if (!AfxLoadFrameResources(*this, nIDResource)) {
        DestroyWindow();
        return FALSE;
    }
    m_pCreateContext = pContext;
    const int created = OnCreate(&cs);
    m_pCreateContext = nullptr;
    if (created == -1) {
        DestroyWindow();
        return FALSE;
    }
    for (CView* view : m_views)
        accessibletext::Apply(view->GetWidget(), nIDResource, static_cast<int>(view->GetDlgCtrlID()));
    for (CControlBar* bar : m_bars)
        accessibletext::Apply(bar->GetWidget(), nIDResource, static_cast<int>(bar->GetDlgCtrlID()));
    OnUpdateFrameTitle(TRUE);
    return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    return OnCreateClient(lpCreateStruct, m_pCreateContext) ? 0 : -1;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT /*lpcs*/, CCreateContext* pContext) {
    if (pContext == nullptr || pContext->m_pNewViewClass == nullptr) return TRUE;
    if (!pContext->m_pNewViewClass->IsDerivedFrom(RUNTIME_CLASS(CView))) return FALSE;
    std::unique_ptr<CObject> object(pContext->m_pNewViewClass->CreateObject());
    if (object == nullptr) return FALSE;
    auto* view = static_cast<CView*>(object.get());
    CRect rect;
    GetClientRect(&rect);
    if (!view->Create(WS_CHILD | WS_VISIBLE | WS_BORDER, rect, this, AFX_IDW_PANE_FIRST, pContext))
        return FALSE;
    m_pOwnedClient.reset(static_cast<CWnd*>(object.release()));
    SetClientWindow(view);
    return TRUE;
}

BOOL CFrameWnd::DestroyWindow() {
    if (m_pWidget == nullptr) return FALSE;
    m_pWidget->hide();
    return CWnd::DestroyWindow();
}

void CFrameWnd::OnDestroy() {
    // The panes go before the frame's widget, each through its own OnDestroy.
    if (m_pClient != nullptr) m_pClient->DestroyWindow();
    while (!m_views.empty()) {
        CView* view = m_views.back();
        if (!view->DestroyWindow()) RemoveFrameView(view);
    }
    m_pClient = nullptr;
    m_pActiveView = nullptr;
    m_bars.clear();
    if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
    CWnd::OnDestroy();
}

void CFrameWnd::OnClose() {
    CDocument* doc = GetActiveDocument();
    if (doc != nullptr) {
        const QPointer<QWidget> window(m_pWidget);
        if (!doc->CanCloseFrame(this)) return;
        // The question ran a loop of its own: the frame or its document may be gone by now.
        if (window.isNull() || GetActiveDocument() != doc) return;
    }
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->m_pMainWnd == this) {
        m_pWidget->hide();
        app->CloseAllDocuments(FALSE);
        // A frame without a document is not destroyed by closing documents.
        if (IsCreated()) DestroyWindow();
        app->EndLoop();
        return;
    }
    if (doc != nullptr) {
        doc->OnCloseDocument();
    } else {
        DestroyWindow();
    }
}

bool CFrameWnd::CanCloseNow() {
    return !AfxModalActive() && !AfxBlockingCallActive();
}

void CFrameWnd::RequestClose() {
    // A box or dialog is open over the window, which is disabled under it: refused. A close that
    // waits already is not asked for twice.
    if (AfxModalActive() || !IsWindowEnabled() || m_bClosePending) return;
    m_bClosePending = true;
    if (CanCloseNow()) {
        PostHeldClose();
    } else {
        HoldCloseForMainLoop();
    }
}

void CFrameWnd::HoldCloseForMainLoop() {
    if (m_closeHeldHook || m_pWidget == nullptr) return;
    // The first idle turn of a loop while no box is open and no blocking call waits: the main loop.
    // The hook lives only while a close is held, so idle turns cost nothing otherwise.
    m_closeHeldHook = QObject::connect(QAbstractEventDispatcher::instance(),
                                       &QAbstractEventDispatcher::aboutToBlock, m_pWidget, [this] {
                                           if (m_bClosePending && !CanCloseNow()) return;
                                           QObject::disconnect(m_closeHeldHook);
                                           m_closeHeldHook = {};
                                           if (m_bClosePending) PostHeldClose();
                                       });
}

void CFrameWnd::PostHeldClose() {
    if (m_bClosePosted) return;
    m_bClosePosted = true;
    // Delivered to the application object: the window may be gone by then, or go inside.
    QMetaObject::invokeMethod(
        qApp,
        [window = QPointer<QWidget>(m_pWidget)] {
            if (window == nullptr) return;
            CWnd* wnd = CWnd::FromWidget(window);
            if (wnd == nullptr || !wnd->IsKindOf(RUNTIME_CLASS(CFrameWnd))) return;
            auto* frame = static_cast<CFrameWnd*>(wnd);
            frame->m_bClosePosted = false;
            if (!frame->m_bClosePending) return;
            // Reached from a box's loop or a blocking call's wait: held until the main loop.
            if (!CanCloseNow()) {
                frame->HoldCloseForMainLoop();
                return;
            }
            frame->m_bClosePending = false;
            AfxGuardedDispatch([frame] { frame->OnClose(); });
            if (CWinApp* app = AfxGetApp()) app->FlushDeletes();
        },
        Qt::QueuedConnection);
}

void CFrameWnd::GetClientRect(CRect* lpRect) const {
    CWnd::GetClientRect(lpRect);
    if (lpRect == nullptr) return;
    auto* window = static_cast<QMainWindow*>(m_pWidget);
    if (window == nullptr) return;
    // Before the first layout the menu bar has no geometry yet: its size hint is what it will take.
    if (QWidget* menu = window->menuWidget(); menu != nullptr && !menu->isHidden())
        lpRect->bottom = std::max(lpRect->bottom - menu->sizeHint().height(), 0);
}

void CFrameWnd::SetClientWindow(CWnd* pClient) {
    m_pClient = pClient;
    auto* window = static_cast<QMainWindow*>(m_pWidget);
    if (window != nullptr && pClient != nullptr && pClient->GetWidget() != nullptr)
        window->setCentralWidget(pClient->GetWidget());
}

void CFrameWnd::AddFrameView(CView* pView) {
    if (std::find(m_views.begin(), m_views.end(), pView) == m_views.end()) m_views.push_back(pView);
}

void CFrameWnd::RemoveFrameView(CView* pView) {
    m_views.erase(std::remove(m_views.begin(), m_views.end(), pView), m_views.end());
    if (m_pActiveView == pView) m_pActiveView = nullptr;
}

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify) {
    CView* old = m_pActiveView;
    if (pViewNew == old) return;
    m_pActiveView = pViewNew;
    if (!bNotify) return;
    if (old != nullptr) old->OnActivateView(FALSE, pViewNew, old);
    if (pViewNew != nullptr) pViewNew->OnActivateView(TRUE, pViewNew, old);
}

CDocument* CFrameWnd::GetActiveDocument() const {
    if (m_pActiveView != nullptr && m_pActiveView->GetDocument() != nullptr)
        return m_pActiveView->GetDocument();
    for (CView* view : m_views)
        if (view->GetDocument() != nullptr) return view->GetDocument();
    return nullptr;
}

void CFrameWnd::InitialUpdateFrame(CDocument* /*pDoc*/, BOOL bMakeVisible) {
    if (m_pActiveView == nullptr && !m_views.empty()) SetActiveView(m_views.front(), FALSE);
    const std::vector<CView*> views = m_views;
    for (CView* view : views) view->OnInitialUpdate();
    OnUpdateFrameTitle(TRUE);
    if (bMakeVisible) ActivateFrame();
}

void CFrameWnd::ActivateFrame(int nCmdShow) {
    if (m_pWidget == nullptr) return;
    if (nCmdShow == -1) nCmdShow = m_pWidget->isMinimized() ? SW_RESTORE : SW_SHOW;
    ShowWindow(nCmdShow);
    m_pWidget->raise();
    m_pWidget->activateWindow();
    if (m_pActiveView != nullptr && m_pActiveView->GetWidget() != nullptr)
        m_pActiveView->GetWidget()->setFocus(Qt::ActiveWindowFocusReason);
}

void CFrameWnd::EnableDocking(DWORD dwDockStyle) {
    auto* window = static_cast<QMainWindow*>(m_pWidget);
    if (window == nullptr) return;
    // Docking follows the bar's own allowed sides; the frame allows every side it is asked for.
    window->setDockOptions(window->dockOptions() |
                           (dwDockStyle != 0 ? QMainWindow::AnimatedDocks : QMainWindow::DockOptions()));
}

void CFrameWnd::DockControlBar(CControlBar* pBar) {
    auto* window = static_cast<QMainWindow*>(m_pWidget);
    if (window == nullptr || pBar == nullptr) return;
    auto* toolBar = qobject_cast<QToolBar*>(pBar->GetWidget());
    if (toolBar == nullptr) return;
    Qt::ToolBarAreas areas;
    const DWORD dock = pBar->GetDockStyle();
    if (dock & CBRS_ALIGN_TOP) areas |= Qt::TopToolBarArea;
    if (dock & CBRS_ALIGN_BOTTOM) areas |= Qt::BottomToolBarArea;
    if (dock & CBRS_ALIGN_LEFT) areas |= Qt::LeftToolBarArea;
    if (dock & CBRS_ALIGN_RIGHT) areas |= Qt::RightToolBarArea;
    toolBar->setAllowedAreas(areas == Qt::ToolBarAreas() ? Qt::TopToolBarArea : areas);
    toolBar->setMovable(areas != Qt::ToolBarAreas());
    toolBar->setFloatable(areas != Qt::ToolBarAreas());
    window->addToolBar(Qt::TopToolBarArea, toolBar);
}

BOOL CFrameWnd::AddControlBar(CControlBar* pBar, QWidget* pBarWidget) {
    auto* window = static_cast<QMainWindow*>(m_pWidget);
    if (window == nullptr || pBar == nullptr || pBarWidget == nullptr) return FALSE;
    if (auto* toolBar = qobject_cast<QToolBar*>(pBarWidget)) {
        toolBar->setMovable(false);
        window->addToolBar(Qt::TopToolBarArea, toolBar);
    } else if (auto* statusBar = qobject_cast<QStatusBar*>(pBarWidget)) {
        window->setStatusBar(statusBar);
    } else {
        return FALSE;
    }
    if (std::find(m_bars.begin(), m_bars.end(), pBar) == m_bars.end()) m_bars.push_back(pBar);
    return TRUE;
}

CControlBar* CFrameWnd::GetControlBar(UINT nID) const {
    for (CControlBar* bar : m_bars)
        if (bar->GetDlgCtrlID() == nID && bar->IsCreated()) return bar;
    return nullptr;
}

void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL /*bDelay*/) {
    if (pBar != nullptr && pBar->GetWidget() != nullptr) pBar->GetWidget()->setVisible(bShow != FALSE);
}

void CFrameWnd::GetMessageString(UINT nID, CString& rMessage) const {
    rMessage.Empty();
    CString text;
    if (!AfxLoadString(nID, text)) return;
    const int end = text.Find('\n');
    rMessage = end < 0 ? text : text.Left(end);
}

void CFrameWnd::SetMessageText(const char* lpszText) {
    CControlBar* bar = GetControlBar(AFX_IDW_STATUS_BAR);
    if (bar == nullptr || !bar->IsKindOf(RUNTIME_CLASS(CStatusBar))) return;
    static_cast<CStatusBar*>(bar)->SetPaneText(0, lpszText != nullptr ? lpszText : "");
}

void CFrameWnd::SetMessageText(UINT nID) {
    CString text;
    if (nID == AFX_IDS_IDLEMESSAGE) {
        AfxLoadString(nID, text);
    } else {
        GetMessageString(nID, text);
    }
    SetMessageText(text.GetString());
}

void CFrameWnd::SetTitle(const char* lpszTitle) {
    m_strTitle = lpszTitle != nullptr ? lpszTitle : "";
    OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
    if (m_pWidget == nullptr) return;
    CDocument* doc = GetActiveDocument();
    if (bAddToTitle && (m_dwStyle & FWS_ADDTOTITLE) != 0 && doc != nullptr && !doc->GetTitle().IsEmpty()) {
        SetWindowText(doc->GetTitle() + " - " + m_strTitle);
    } else {
        SetWindowText(m_strTitle);
    }
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, CCmdUI* pCmdUI) {
    // The active pane, then its document.
    CDocument* doc = GetActiveDocument();
    if (m_pActiveView != nullptr && m_pActiveView->OnCmdMsg(nID, pCmdUI)) return TRUE;
    if (doc != nullptr && doc->OnCmdMsg(nID, pCmdUI)) return TRUE;

    if (OnFrameCmdMsg(nID, pCmdUI)) return TRUE;

    // The application.
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->OnCmdMsg(nID, pCmdUI);
}

BOOL CFrameWnd::OnFrameCmdMsg(UINT nID, CCmdUI* pCmdUI) {
    if (nID == ID_VIEW_TOOLBAR || nID == ID_VIEW_STATUS_BAR) {
        CControlBar* bar = GetControlBar(nID);
        if (bar != nullptr) {
            const bool shown = !bar->GetWidget()->isHidden();
            if (pCmdUI != nullptr) {
                pCmdUI->SetCheck(shown ? 1 : 0);
            } else {
                ShowControlBar(bar, shown ? FALSE : TRUE, FALSE);
            }
            return TRUE;
        }
    }
    return CWnd::OnCmdMsg(nID, pCmdUI);
}

void CFrameWnd::UpdateCommandUI(CCmdUI& cmdUI, BOOL bDisableIfNoHandler) {
    BOOL handled = FALSE;
    AfxGuardedDispatch([&] { handled = OnCmdMsg(cmdUI.m_nID, &cmdUI); });
    if (!handled && bDisableIfNoHandler) cmdUI.Enable(FALSE);
}

void CFrameWnd::ExecuteCommand(UINT nID) {
    // A disabled window runs no command; neither does one that is about to ask whether to close.
    if (AfxModalActive() || m_bClosePending) return;
    // A command whose item has turned disabled meanwhile is not carried out.
    CCmdUI state(nID);
    UpdateCommandUI(state, TRUE);
    if (!state.m_bEnabled) return;
    // The frame may be closed by the command; the close itself runs later from the event loop.
    AfxGuardedDispatch([this, nID] { OnCmdMsg(nID, nullptr); });
}

void CFrameWnd::RunIdleUpdate() {
    if (m_pWidget != nullptr && m_pWidget->isVisible() && !AfxBlockingCallActive()) OnIdleUpdateCmdUI();
}

void CFrameWnd::OnIdleUpdateCmdUI() {
    if (m_bInIdleUpdate) return;
    m_bInIdleUpdate = true;
    const std::vector<CControlBar*> bars = m_bars;
    for (CControlBar* bar : bars)
        if (bar->IsCreated() && bar->GetWidget()->isVisible()) bar->OnUpdateCmdUI(this, TRUE);
    m_bInIdleUpdate = false;
}

QMainWindow* CFrameWnd::GetMainWindow() const {
    return static_cast<QMainWindow*>(m_pWidget);
}
