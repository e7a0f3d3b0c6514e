#include "ui/CMainFrame.h"

#include "framework/ui/app/AfxApp.h"
#include "framework/ui/windows/CCreateContext.h"
#include "res/Resource.h"
#include "ui/CMireloView.h"
#include "ui/CSendView.h"

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

namespace {

const UINT indicators[] = {
    ID_SEPARATOR,  // message pane
    ID_INDICATOR_KANA, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL,
};

// The log starts this much shorter than the first client area; the input line gets the rest.
constexpr int kInputAreaHeight = 150;

}  // namespace

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame() = default;

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
    return CFrameWnd::PreCreateWindow(cs);
}

BOOL CMainFrame::OnCreateClient(LPCREATESTRUCT /*lpcs*/, CCreateContext* pContext) {
    if (!m_wndSplitter.CreateStatic(this, 2, 1, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST)) return FALSE;

    // No control bar exists yet: this is the whole client area.
    CRect rect;
    GetClientRect(&rect);

    if (!m_wndSplitter.CreateView(0, 0, RUNTIME_CLASS(CMireloView),
                                  CSize{rect.Width(), rect.Height() - kInputAreaHeight}, pContext))
        return FALSE;
    if (!m_wndSplitter.CreateView(1, 0, RUNTIME_CLASS(CSendView), CSize{0, 0}, pContext)) return FALSE;

    // The input line has the keyboard when the window is first shown.
    SetActiveView(static_cast<CView*>(m_wndSplitter.GetPane(1, 0)), TRUE);
    return TRUE;
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;

    if (!m_wndToolBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR) ||
        !m_wndToolBar.LoadToolBar(IDR_MAINFRAME))
        return -1;

    if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR) ||
        !m_wndStatusBar.SetIndicators(indicators, static_cast<int>(sizeof(indicators) / sizeof(UINT))))
        return -1;

    m_wndToolBar.SetBarStyle(m_wndToolBar.GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);

    m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_wndToolBar);

    // The marker a second start looks for.
    SetProp(AfxGetAppName(), 1);
    return 0;
}

void CMainFrame::OnDestroy() {
    RemoveProp(AfxGetAppName());
    CFrameWnd::OnDestroy();
}
