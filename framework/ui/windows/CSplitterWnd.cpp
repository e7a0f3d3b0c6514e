#include "framework/ui/windows/CSplitterWnd.h"

#include <QEvent>
#include <QSplitter>
#include <algorithm>
#include <functional>

#include "framework/ui/windows/CFrameWnd.h"
#include "framework/ui/windows/CView.h"

IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

namespace {

constexpr DWORD kDefaultViewStyle = WS_CHILD | WS_VISIBLE | WS_BORDER;

// Sizes the rows once the splitter has its first real height, which is only known after the
// frame's layout has run.
class FirstSizeFilter : public QObject {
public:
    FirstSizeFilter(QSplitter* pSplitter, std::function<void(int)> apply)
        : QObject(pSplitter), m_apply(std::move(apply)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            auto* splitter = static_cast<QSplitter*>(watched);
            const int extent =
                splitter->orientation() == Qt::Vertical ? splitter->height() : splitter->width();
            if (extent > 0) m_apply(extent);
        }
        return false;
    }

private:
    std::function<void(int)> m_apply;
};

}  // namespace

CSplitterWnd::CSplitterWnd() = default;

CSplitterWnd::~CSplitterWnd() {
    // Panes first, while the splitter's widget still holds theirs.
    m_panes.clear();
}

BOOL CSplitterWnd::CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD /*dwStyle*/, UINT /*nID*/) {
    // One row or one column: the only grids a single splitter bar direction can show.
    if (IsCreated() || pParentWnd == nullptr || pParentWnd->GetWidget() == nullptr || nRows < 1 ||
        nCols < 1 || (nRows > 1 && nCols > 1))
        return FALSE;
    m_nRows = nRows;
    m_nCols = nCols;
    m_panes.resize(static_cast<std::size_t>(nRows) * static_cast<std::size_t>(nCols));
    m_initialHeights.assign(static_cast<std::size_t>(nRows) * static_cast<std::size_t>(nCols), 0);
    m_bSized = false;

    auto* splitter = new QSplitter(nCols == 1 ? Qt::Vertical : Qt::Horizontal, pParentWnd->GetWidget());
    splitter->setChildrenCollapsible(false);
    splitter->installEventFilter(
        new FirstSizeFilter(splitter, [this](int extent) { ApplyInitialSizes(extent); }));
    Attach(splitter, pParentWnd);
    if (pParentWnd->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
        static_cast<CFrameWnd*>(pParentWnd)->SetClientWindow(this);
    return TRUE;
}

UINT CSplitterWnd::IdFromRowCol(int row, int col) const {
    return AFX_IDW_PANE_FIRST + static_cast<UINT>(row * 16 + col);
}

BOOL CSplitterWnd::CreateView(int row, int col, const CRuntimeClass* pViewClass, CSize sizeInit,
                              CCreateContext* pContext) {
    auto* splitter = static_cast<QSplitter*>(m_pWidget);
    if (splitter == nullptr || row < 0 || row >= m_nRows || col < 0 || col >= m_nCols ||
        pViewClass == nullptr || !pViewClass->IsDerivedFrom(RUNTIME_CLASS(CView)))
        return FALSE;
    const auto index =
        static_cast<std::size_t>(row) * static_cast<std::size_t>(m_nCols) + static_cast<std::size_t>(col);
    if (m_panes[index] != nullptr) return FALSE;

    std::unique_ptr<CObject> object(pViewClass->CreateObject());
    if (object == nullptr) return FALSE;
    auto* view = static_cast<CView*>(object.get());
    const CRect rect{0, 0, sizeInit.cx, sizeInit.cy};
    if (!view->Create(kDefaultViewStyle, rect, this, IdFromRowCol(row, col), pContext)) return FALSE;

    // Keep the widgets in grid order whatever order the panes are made in.
    int position = 0;
    for (std::size_t i = 0; i < index; ++i)
        if (m_panes[i] != nullptr) ++position;
    splitter->insertWidget(position, view->GetWidget());
    m_initialHeights[index] = m_nCols == 1 ? sizeInit.cy : sizeInit.cx;
    const bool last = index + 1 == m_panes.size();
    splitter->setStretchFactor(position, last ? 1 : 0);
    m_panes[index].reset(static_cast<CWnd*>(object.release()));
    return TRUE;
}

void CSplitterWnd::ApplyInitialSizes(int extent) {
    if (m_bSized) return;
    auto* splitter = static_cast<QSplitter*>(m_pWidget);
    if (splitter == nullptr || splitter->count() != static_cast<int>(m_panes.size())) return;
    m_bSized = true;
    // Every row but the last gets its initial size (as far as there is room); the last the rest.
    int remaining = extent - splitter->handleWidth() * (splitter->count() - 1);
    QList<int> sizes;
    for (std::size_t i = 0; i + 1 < m_panes.size(); ++i) {
        const int size = std::clamp(m_initialHeights[i], 0, std::max(remaining, 0));
        sizes.append(size);
        remaining -= size;
    }
    sizes.append(std::max(remaining, 0));
    splitter->setSizes(sizes);
}

CWnd* CSplitterWnd::GetPane(int row, int col) const {
    if (row < 0 || row >= m_nRows || col < 0 || col >= m_nCols) return nullptr;
    return m_panes[static_cast<std::size_t>(row) * static_cast<std::size_t>(m_nCols) +
                   static_cast<std::size_t>(col)]
        .get();
}

BOOL CSplitterWnd::CanActivateNext(BOOL /*bPrev*/) const {
    int count = 0;
    for (const auto& pane : m_panes)
        if (pane != nullptr && pane->IsCreated()) ++count;
    return count > 1 ? TRUE : FALSE;
}

void CSplitterWnd::ActivateNext(BOOL bPrev) {
    std::vector<CView*> views;
    for (const auto& pane : m_panes) {
        if (pane != nullptr && pane->IsCreated() && pane->IsKindOf(RUNTIME_CLASS(CView)))
            views.push_back(static_cast<CView*>(pane.get()));
    }
    if (views.size() < 2) return;
    CFrameWnd* frame = views.front()->GetParentFrame();
    if (frame == nullptr) return;
    const auto it = std::find(views.begin(), views.end(), frame->GetActiveView());
    const std::size_t current = it == views.end() ? 0 : static_cast<std::size_t>(it - views.begin());
    const std::size_t n = views.size();
    const std::size_t next = bPrev ? (current + n - 1) % n : (current + 1) % n;
    frame->SetActiveView(views[next], TRUE);
}

void CSplitterWnd::OnDestroy() {
    for (auto& pane : m_panes)
        if (pane != nullptr) pane->DestroyWindow();
    CWnd::OnDestroy();
}
