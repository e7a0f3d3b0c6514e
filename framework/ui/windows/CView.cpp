#include "framework/ui/windows/CView.h"

#include <QWidget>

#include "framework/ui/documents/CDocument.h"
#include "framework/ui/windows/CCreateContext.h"
#include "framework/ui/windows/CFrameWnd.h"
#include "framework/ui/windows/CSplitterWnd.h"

IMPLEMENT_DYNAMIC(CView, CWnd)

CView::CView() = default;

CView::~CView() {
    if (m_pDocument != nullptr) m_pDocument->RemoveView(this);
    if (m_pFrame != nullptr) m_pFrame->RemoveFrameView(this);
}

BOOL CView::Create(DWORD dwStyle, const CRect& rect, CWnd* pParentWnd, UINT nID, CCreateContext* pContext) {
    CREATESTRUCT cs;
    cs.style = dwStyle;
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = rect.Width();
    cs.cy = rect.Height();
    if (!PreCreateWindow(cs)) return FALSE;
    QWidget* widget = CreateViewWidget(cs, pParentWnd != nullptr ? pParentWnd->GetWidget() : nullptr);
    if (widget == nullptr) return FALSE;
    if (cs.cx > 0 || cs.cy > 0) widget->resize(cs.cx, cs.cy);
    Attach(widget, pParentWnd);
    m_nID = nID;
    if (pContext != nullptr) {
        if (pContext->m_pCurrentDoc != nullptr) pContext->m_pCurrentDoc->AddView(this);
        m_pFrame = pContext->m_pCurrentFrame;
        if (m_pFrame != nullptr) m_pFrame->AddFrameView(this);
    }
    if (OnCreate(&cs) == -1) {
        DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

QWidget* CView::CreateViewWidget(const CREATESTRUCT& /*cs*/, QWidget* pParent) {
    auto* widget = new QWidget(pParent);
    widget->setFocusPolicy(Qt::StrongFocus);
    return widget;
}

void CView::OnDraw(CDC* /*pDC*/) {}

void CView::OnInitialUpdate() {}

void CView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* /*pDeactiveView*/) {
    if (bActivate && pActivateView == this && m_pWidget != nullptr && !m_pWidget->hasFocus())
        m_pWidget->setFocus(Qt::OtherFocusReason);
}

BOOL CView::OnCmdMsg(UINT nID, CCmdUI* pCmdUI) {
    if (nID == ID_NEXT_PANE || nID == ID_PREV_PANE) {
        CWnd* parent = GetParent();
        if (parent == nullptr || !parent->IsKindOf(RUNTIME_CLASS(CSplitterWnd))) return FALSE;
        auto* splitter = static_cast<CSplitterWnd*>(parent);
        const BOOL bPrev = nID == ID_PREV_PANE ? TRUE : FALSE;
        if (pCmdUI != nullptr) {
            pCmdUI->Enable(splitter->CanActivateNext(bPrev));
        } else {
            splitter->ActivateNext(bPrev);
        }
        return TRUE;
    }
    return CWnd::OnCmdMsg(nID, pCmdUI);
}

void CView::OnDestroy() {
    if (m_pFrame != nullptr) {
        m_pFrame->RemoveFrameView(this);
        m_pFrame = nullptr;
    }
    if (m_pDocument != nullptr) m_pDocument->RemoveView(this);
    CWnd::OnDestroy();
}
