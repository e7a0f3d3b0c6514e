#include <QAction>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "framework/ui/resources/ToolbarResources.h"
#include "framework/ui/windows/CControlBar.h"
#include "framework/ui/windows/CFrameWnd.h"

IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

// Fly-by prompts and tool tips of the buttons follow the bar's style of the moment.
class ToolBarButtonFilter : public QObject {
public:
    ToolBarButtonFilter(QObject* parent, CToolBar* pBar, UINT nID)
        : QObject(parent), m_bar(pBar), m_nID(nID) {}

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        const DWORD style = m_bar->GetBarStyle();
        CFrameWnd* frame = m_bar->GetParentFrame();
        switch (event->type()) {
            case QEvent::Enter:
                if ((style & CBRS_FLYBY) && frame != nullptr) frame->SetMessageText(m_nID);
                return false;
            case QEvent::Leave:
                if ((style & CBRS_FLYBY) && frame != nullptr) frame->ShowIdleMessage();
                return false;
            case QEvent::ToolTip:
                return (style & CBRS_TOOLTIPS) == 0;
            default:
                return false;
        }
    }

private:
    CToolBar* m_bar;
    UINT m_nID;
};

// A bar torn off the frame floats as a window of its own, which the window manager activates
// when it is dropped (or clicked): the keys typed next would go to the bar and be lost. The
// activation goes back to the frame, and with it the focus to the pane that had it. It is asked
// for a moment later: a window manager still busy mapping the new window (openbox) gives the
// focus to that window after an immediate request.
class FloatingBarFocus : public QObject {
public:
    static constexpr int kHandBackMs = 150;

    FloatingBarFocus(QToolBar* pBar, QMainWindow* pMain) : QObject(pBar), m_bar(pBar), m_main(pMain) {}

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate && m_bar->isFloating()) {
            QTimer::singleShot(kHandBackMs, m_main, [bar = QPointer<QToolBar>(m_bar), main = m_main] {
                if (bar != nullptr && bar->isFloating() && bar->isActiveWindow()) main->activateWindow();
            });
        }
        return false;
    }

private:
    QToolBar* m_bar;
    QMainWindow* m_main;
};

CFrameWnd* CControlBar::GetParentFrame() const {
    CWnd* parent = GetParent();
    return parent != nullptr && parent->IsKindOf(RUNTIME_CLASS(CFrameWnd)) ? static_cast<CFrameWnd*>(parent)
                                                                           : nullptr;
}

CToolBar::CToolBar() = default;

CToolBar::~CToolBar() = default;

BOOL CControlBar::CreateInFrame(CWnd* pParentWnd, DWORD dwStyle, UINT nID,
                                const std::function<QWidget*(QMainWindow*)>& makeWidget) {
    if (IsCreated() || pParentWnd == nullptr || !pParentWnd->IsKindOf(RUNTIME_CLASS(CFrameWnd))) return FALSE;
    auto* frame = static_cast<CFrameWnd*>(pParentWnd);
    if (frame->GetMainWindow() == nullptr) return FALSE;
    QWidget* bar = makeWidget(frame->GetMainWindow());
    Attach(bar, pParentWnd);
    m_nID = nID;
    m_dwStyle = dwStyle & ~(WS_CHILD | WS_VISIBLE);
    if (!frame->AddControlBar(this, bar)) {
        DestroyWindow();
        return FALSE;
    }
    bar->setVisible((dwStyle & WS_VISIBLE) != 0);
    return TRUE;
}

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    return CreateInFrame(pParentWnd, dwStyle, nID, [nID](QMainWindow* main) {
        auto* bar = new QToolBar(main);
        bar->setObjectName(QStringLiteral("toolbar%1").arg(nID));
        bar->installEventFilter(new FloatingBarFocus(bar, main));
        return bar;
    });
}

BOOL CToolBar::LoadToolBar(UINT nIDResource) {
    auto* bar = qobject_cast<QToolBar*>(m_pWidget);
    if (bar == nullptr) return FALSE;
    std::vector<toolbarresources::Button> buttons;
    const BOOL built = toolbarresources::Build(bar, nIDResource, buttons, [this](UINT nID) {
        if (CFrameWnd* frame = GetParentFrame()) frame->ExecuteCommand(nID);
    });
    if (!built) return FALSE;
    m_buttons.clear();
    for (const toolbarresources::Button& button : buttons) {
        m_buttons.push_back({button.nID, button.action});
        if (button.nID == 0) continue;
        if (QWidget* widget = bar->widgetForAction(button.action))
            widget->installEventFilter(new ToolBarButtonFilter(widget, this, button.nID));
    }
    return TRUE;
}

void CToolBar::SetBarStyle(DWORD dwStyle) {
    CControlBar::SetBarStyle(dwStyle);
}

int CToolBar::GetCount() const {
    return static_cast<int>(m_buttons.size());
}

UINT CToolBar::GetItemID(int nIndex) const {
    return nIndex >= 0 && nIndex < GetCount() ? m_buttons[static_cast<std::size_t>(nIndex)].nID : 0;
}

QAction* CToolBar::GetButtonAction(int nIndex) const {
    return nIndex >= 0 && nIndex < GetCount() ? m_buttons[static_cast<std::size_t>(nIndex)].action : nullptr;
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
    if (pTarget == nullptr) return;
    for (const ButtonItem& button : m_buttons) {
        if (button.nID == 0) continue;
        CCmdUI state(button.nID);
        pTarget->UpdateCommandUI(state, bDisableIfNoHndler);
        button.action->setEnabled(state.m_bEnabled != FALSE);
    }
}
