#include "ui/CSendView.h"

#include "framework/ui/windows/CFrameWnd.h"
#include "ui/CChatDocument.h"

IMPLEMENT_DYNCREATE(CSendView, CEditView)

CSendView::CSendView() = default;

CSendView::~CSendView() = default;

BOOL CSendView::PreCreateWindow(CREATESTRUCT& cs) {
    const BOOL bPreCreated = CEditView::PreCreateWindow(cs);
    // Single line, no sideways scrolling: the pane takes no more than it can show.
    cs.style = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOVSCROLL | ES_NOHIDESEL;
    return bPreCreated;
}

void CSendView::OnDraw(CDC* /*pDC*/) {}

void CSendView::OnInitialUpdate() {
    CEditView::OnInitialUpdate();
    if (CFrameWnd* pFrame = GetParentFrame()) pFrame->SetActiveView(this, TRUE);
}

void CSendView::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
    // A carriage return that comes with a repeat count of more than one is left to the control.
    if (nChar == 13 && nRepCnt == 1) {
        CString strText;
        GetWindowText(strText);
        if (CChatDocument* pDoc = GetDocument()) pDoc->SendChatLine(strText);
        SetWindowText("");
        return;
    }
    CEditView::OnChar(nChar, nRepCnt, nFlags);
}

CChatDocument* CSendView::GetDocument() const {
    return static_cast<CChatDocument*>(CEditView::GetDocument());
}
