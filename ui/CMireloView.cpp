#include "ui/CMireloView.h"

#include "framework/ui/windows/CDC.h"
#include "ui/CChatDocument.h"

IMPLEMENT_DYNCREATE(CMireloView, CEditView)

CMireloView::CMireloView() {
    m_brBackground.CreateSolidBrush(RGB(255, 255, 255));
    // A full log drops its oldest lines, so the partner's newest line always shows.
    KeepNewestLines(kMaxLines);
}

CMireloView::~CMireloView() {
    m_brBackground.DeleteObject();
}

BOOL CMireloView::PreCreateWindow(CREATESTRUCT& cs) {
    const BOOL bPreCreated = CEditView::PreCreateWindow(cs);
    // Assigned after the base call, so it replaces any style set there; without ES_AUTOHSCROLL
    // long lines wrap.
    cs.style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_NOHIDESEL | ES_READONLY;
    return bPreCreated;
}

void CMireloView::OnDraw(CDC* /*pDC*/) {}

HBRUSH CMireloView::CtlColor(CDC* pDC, UINT /*nCtlColor*/) {
    pDC->SetTextColor(RGB(0, 0, 0));
    // Matches the brush, or text would sit on differently coloured strips.
    pDC->SetBkColor(RGB(255, 255, 255));
    return m_brBackground;
}

void CMireloView::AppendLine(const char* lpszText) {
    const CString strLine = CString(lpszText) + "\r\n";
    const int nLength = GetWindowTextLength();
    SetSel(nLength, nLength);
    ScrollCaret();
    ReplaceSel(strLine, FALSE);
    // The user's own line, back from the relay, is nothing to be called to the window for.
    CChatDocument* pDoc = GetDocument();
    if (pDoc == nullptr || !pDoc->TakeOwnEcho(lpszText)) AlertIfInactive(lpszText);
}

CChatDocument* CMireloView::GetDocument() const {
    return static_cast<CChatDocument*>(CEditView::GetDocument());
}
