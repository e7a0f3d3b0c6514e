/*
 * Keeps a program-side window object and a Qt widget in step although either may die first. The
 * link is a small QObject child of the widget, found again through a dynamic property. Attach
 * creates that link and Detach removes it, while the widget's own destruction clears the window
 * object's pointers through it. The remaining methods forward to the widget, and most of them
 * tolerate there being none.
 */
#include "framework/ui/windows/CWnd.h"

#include <QObject>
#include <QVariant>
#include <QWidget>
#include <memory>

#include "framework/ui/app/ExceptionHandler.h"
#include "framework/ui/dialogs/ControlId.h"
#include "framework/ui/edit/EditWidget.h"
#include "framework/ui/edit/WidgetText.h"
#include "framework/ui/windows/WndBinding.h"

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

// Ties a widget to its CWnd. A child of the widget, so Qt destroys it with the widget (inside
// ~QWidget, before the widget's memory goes): the CWnd then forgets the widget instead of deleting
// it a second time. A CWnd that the framework made for a bare control (GetDlgItem) is owned here.
class CWndAccess : public QObject {
public:
    CWndAccess(QWidget* pWidget, CWnd* pWnd) : QObject(pWidget), m_wnd(pWnd) {}
    // Does the pointer clearing only when the widget dies while still bound; after Release, m_wnd
    // is null and the window object is left alone. The pointers must be cleared before m_owned is
    // reset: ~CWnd would otherwise see a live m_pWidget and delete the widget a second time.
    ~CWndAccess() override {
        if (m_wnd != nullptr) {
            m_wnd->m_pWidget = nullptr;
            m_wnd->m_pEdit = nullptr;
            m_wnd->m_pParent = nullptr;
        }
        m_owned.reset();
    }
    CWndAccess(const CWndAccess&) = delete;
    CWndAccess& operator=(const CWndAccess&) = delete;

    static constexpr const char* kProperty = "mirelo.wnd";

    static CWndAccess* Of(const QWidget* pWidget) {
        const QVariant held = pWidget->property(kProperty);
        return held.isValid() ? static_cast<CWndAccess*>(held.value<QObject*>()) : nullptr;
    }

    // Attach has to run first because it creates the tie that then takes ownership. The returned
    // pointer lasts until the widget dies or another CWnd is bound to it, so callers must not
    // delete it.
    static CWnd* MakeTemporary(QWidget* pWidget, CWnd* pParent) {
        auto wnd = std::make_unique<CWnd>();
        wnd->Attach(pWidget, pParent);
        CWnd* raw = wnd.get();
        Of(pWidget)->m_owned = std::move(wnd);
        return raw;
    }

    static void Bind(CWnd& wnd, QWidget* pWidget, CWnd* pParent) { wnd.Attach(pWidget, pParent); }

    void Release() { m_wnd = nullptr; }
    CWnd* Wnd() const { return m_wnd; }

private:
    CWnd* m_wnd;
    std::unique_ptr<CWnd> m_owned;
};

void AfxBindWindow(CWnd& wnd, QWidget* pWidget, CWnd* pParent) {
    CWndAccess::Bind(wnd, pWidget, pParent);
}

CWnd::CWnd() {
    // The first window object stands for "the framework has started".
    static const bool handlerInstalled = [] {
        AfxInstallUiExceptionHandler();
        return true;
    }();
    static_cast<void>(handlerInstalled);
}

CWnd::~CWnd() {
    // By now the derived part is gone, so the OnDestroy reached from here is the empty base one. A
    // class whose override has work to do needs DestroyWindow called before its destruction gets
    // this far.
    if (m_pWidget != nullptr) CWnd::DestroyWindow();
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT& /*cs*/) {
    return TRUE;
}

int CWnd::OnCreate(LPCREATESTRUCT /*lpCreateStruct*/) {
    return 0;
}

void CWnd::OnDestroy() {}

BOOL CWnd::DestroyWindow() {
    if (m_pWidget == nullptr) return FALSE;
    // Runs while the widget is still attached, so an override can still use it.
    OnDestroy();
    // Detach clears m_pWidget, hence the local copy for the delete.
    QWidget* widget = m_pWidget;
    Detach();
    // Children bound to CWnds forget their widgets through their own ties.
    delete widget;
    return TRUE;
}

void CWnd::Attach(QWidget* pWidget, CWnd* pParent) {
    // Rebinding drops the old tie first, even for the same widget. With a null pWidget the call
    // therefore amounts to a Detach.
    if (m_pWidget != nullptr) Detach();
    if (pWidget == nullptr) return;
    if (CWndAccess* old = CWndAccess::Of(pWidget)) {
        // Another CWnd stood for this widget (a temporary one, or a binding of an earlier run).
        if (old->Wnd() != nullptr) {
            // Must happen before the old tie is deleted: if that tie owns a temporary CWnd, its
            // destructor would otherwise destroy the very widget being bound here.
            old->Wnd()->m_pWidget = nullptr;
            old->Wnd()->m_pEdit = nullptr;
            old->Release();
        }
        // Cleared before the delete so that Of cannot return a dangling tie.
        pWidget->setProperty(CWndAccess::kProperty, QVariant());
        delete old;
    }
    m_pWidget = pWidget;
    m_pEdit = EditWidget::For(pWidget);
    m_pParent = pParent;
    auto* tie = new CWndAccess(pWidget, this);
    pWidget->setProperty(CWndAccess::kProperty, QVariant::fromValue(static_cast<QObject*>(tie)));
}

void CWnd::Detach() {
    if (m_pWidget == nullptr) return;
    // A tie that belongs to another CWnd is left in place.
    if (CWndAccess* tie = CWndAccess::Of(m_pWidget); tie != nullptr && tie->Wnd() == this) {
        tie->Release();
        m_pWidget->setProperty(CWndAccess::kProperty, QVariant());
        delete tie;
    }
    m_pWidget = nullptr;
    m_pEdit = nullptr;
    m_pParent = nullptr;
}

CWnd* CWnd::FromWidget(const QWidget* pWidget) {
    if (pWidget == nullptr) return nullptr;
    const CWndAccess* tie = CWndAccess::Of(pWidget);
    return tie != nullptr ? tie->Wnd() : nullptr;
}

// A window's text is its caption, whatever the widget is.
void CWnd::GetWindowText(CString& rString) const {
    // m_pEdit is set only together with m_pWidget and cleared with it, so a non-null adapter
    // implies a widget. An edit that is itself a top-level window takes the caption path.
    if (m_pEdit != nullptr && !m_pWidget->isWindow()) {
        m_pEdit->CopyTextTo(rString);
    } else {
        widgettext::GetInto(m_pWidget, rString);
    }
}

int CWnd::GetWindowTextLength() const {
    if (m_pEdit != nullptr && !m_pWidget->isWindow()) return m_pEdit->TextLength();
    return widgettext::Get(m_pWidget).GetLength();
}

void CWnd::SetWindowText(const char* lpszString) {
    const CString text(lpszString != nullptr ? lpszString : "");
    if (m_pEdit != nullptr && !m_pWidget->isWindow()) {
        m_pEdit->SetText(text);
    } else {
        widgettext::Set(m_pWidget, text);
    }
}

// The result is the earlier visibility, not success: hiding a visible window returns TRUE, and
// FALSE means either hidden before or no widget.
BOOL CWnd::ShowWindow(int nCmdShow) {
    if (m_pWidget == nullptr) return FALSE;
    const BOOL wasVisible = m_pWidget->isVisible() ? TRUE : FALSE;
    switch (nCmdShow) {
        case SW_HIDE:
            m_pWidget->hide();
            break;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
            m_pWidget->showMinimized();
            break;
        case SW_SHOWNORMAL:
        case SW_RESTORE:
            if (m_pWidget->isWindow()) {
                m_pWidget->showNormal();
            } else {
                m_pWidget->show();
            }
            break;
        default:
            m_pWidget->show();
            break;
    }
    return wasVisible;
}

BOOL CWnd::IsWindowVisible() const {
    return m_pWidget != nullptr && m_pWidget->isVisible() ? TRUE : FALSE;
}

BOOL CWnd::EnableWindow(BOOL bEnable) {
    if (m_pWidget == nullptr) return FALSE;
    // Nonzero when the window was disabled before, as the platform call answers.
    const BOOL wasDisabled = m_pWidget->isEnabled() ? FALSE : TRUE;
    m_pWidget->setEnabled(bEnable != FALSE);
    return wasDisabled;
}

// Qt counts ancestors too, so a control inside a disabled parent reads as disabled even after
// EnableWindow(TRUE).
BOOL CWnd::IsWindowEnabled() const {
    return m_pWidget != nullptr && m_pWidget->isEnabled() ? TRUE : FALSE;
}

BOOL CWnd::IsIconic() const {
    return m_pWidget != nullptr && m_pWidget->isMinimized() ? TRUE : FALSE;
}

void CWnd::SetFocus() {
    if (m_pWidget == nullptr) return;
    // Focus within an inactive window does not activate it, so a top-level window is activated
    // first.
    if (m_pWidget->isWindow()) m_pWidget->activateWindow();
    m_pWidget->setFocus(Qt::OtherFocusReason);
}

// The origin stays at 0,0, so right and bottom equal the size: a 640 by 480 widget gives {0, 0,
// 640, 480}. Without a widget the rectangle is zeroed.
void CWnd::GetClientRect(CRect* lpRect) const {
    if (lpRect == nullptr) return;
    *lpRect = CRect{};
    if (m_pWidget == nullptr) return;
    lpRect->right = m_pWidget->width();
    lpRect->bottom = m_pWidget->height();
}

// A second call for the same control returns the same object, since FromWidget finds the tie made
// by the first. Binding another CWnd to the control later destroys a temporary one, so its pointer
// should not be kept across that.
CWnd* CWnd::GetDlgItem(int nID) const {
    if (m_pWidget == nullptr) return nullptr;
    QWidget* control = controlid::Find(m_pWidget, nID);
    if (control == nullptr) return nullptr;
    if (CWnd* bound = FromWidget(control)) return bound;
    return CWndAccess::MakeTemporary(control, const_cast<CWnd*>(this));
}

void CWnd::SetForegroundWindow() {
    if (m_pWidget == nullptr) return;
    // Acts on the enclosing top-level window, so a call on a pane brings its whole frame forward.
    QWidget* top = m_pWidget->window();
    if (top->isMinimized()) top->showNormal();
    top->raise();
    top->activateWindow();
}

namespace {
// The prefix keeps caller names clear of the tie's property: "wnd" becomes "mirelo.prop.wnd", not
// "mirelo.wnd".
QByteArray PropName(const char* lpString) {
    return QByteArray("mirelo.prop.") + QByteArray(lpString != nullptr ? lpString : "");
}
}  // namespace

BOOL CWnd::SetProp(const char* lpString, long long hData) {
    if (m_pWidget == nullptr) return FALSE;
    // Qt's setProperty returns false for dynamic properties even when the value is stored, so its
    // result is not passed on.
    m_pWidget->setProperty(PropName(lpString).constData(),
                           QVariant::fromValue(static_cast<qlonglong>(hData)));
    return TRUE;
}

// Zero can mean no widget, no such property or a stored zero; callers that need to tell them apart
// must store nonzero values.
long long CWnd::GetProp(const char* lpString) const {
    if (m_pWidget == nullptr) return 0;
    const QVariant value = m_pWidget->property(PropName(lpString).constData());
    return value.isValid() ? value.toLongLong() : 0;
}

long long CWnd::RemoveProp(const char* lpString) {
    if (m_pWidget == nullptr) return 0;
    const QByteArray name = PropName(lpString);
    const QVariant value = m_pWidget->property(name.constData());
    // Setting an invalid QVariant removes a dynamic property, so the value is read beforehand and
    // a second removal returns 0.
    m_pWidget->setProperty(name.constData(), QVariant());
    return value.isValid() ? value.toLongLong() : 0;
}
