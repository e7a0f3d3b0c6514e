#include "framework/ui/edit/CEditView.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextOption>
#include <algorithm>

#include "framework/core/Cp932.h"
#include "framework/core/Dispatch.h"
#include "framework/ui/desktop/ClipboardState.h"
#include "framework/ui/desktop/DesktopNotifier.h"
#include "framework/ui/edit/EditWidget.h"
#include "framework/ui/edit/WidgetText.h"
#include "framework/ui/resources/MenuResources.h"
#include "framework/ui/windows/CDC.h"

IMPLEMENT_DYNCREATE(CEditView, CView)

namespace {

QColor ToQColor(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Code of the first character of a key's text, as a typed character reaches an ANSI window.
UINT CharCodeOf(const QString& text) {
    const ushort u = text.at(0).unicode();
    if (u < 0x80) return u;
    const std::string bytes =
        cp932::FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), 1));
    if (bytes.size() == 2) {
        return static_cast<UINT>(static_cast<unsigned char>(bytes[0])) << 8 |
               static_cast<unsigned char>(bytes[1]);
    }
    return bytes.empty() ? '?' : static_cast<unsigned char>(bytes[0]);
}

}  // namespace

// Turns the widget's key events into OnChar, keeps the frame's accelerators working while the
// pane has the focus, and lets Enter finish an input method composition instead of sending.
class EditViewFilter : public QObject {
public:
    EditViewFilter(QWidget* pWidget, CEditView* pView) : QObject(pWidget), m_view(pView) {}

    // Ends an open composition: the input method commits it; without one (or when it keeps it
    // open) the pre-edit text is committed as typed.
    void CommitComposition(QWidget* pWidget) {
        QGuiApplication::inputMethod()->commit();
        if (m_composing) {
            QInputMethodEvent commit;
            commit.setCommitString(m_preedit);
            QCoreApplication::sendEvent(pWidget, &commit);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = static_cast<QWidget*>(watched);
        switch (event->type()) {
            case QEvent::InputMethod: {
                const auto* im = static_cast<QInputMethodEvent*>(event);
                m_preedit = im->preeditString();
                m_composing = !m_preedit.isEmpty();
                return false;
            }
            case QEvent::ShortcutOverride:
                // The widget would take Ctrl+C and the like for itself; leave them to the frame, whose
                // commands reach this pane anyway, so every route runs the same handler.
                return framekeys::IsAccelerator(widget, static_cast<QKeyEvent*>(event));
            case QEvent::KeyPress:
                return OnKeyPress(widget, static_cast<QKeyEvent*>(event));
            default:
                return false;
        }
    }

private:
    bool OnKeyPress(QWidget* widget, QKeyEvent* key) {
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && m_composing) {
            CommitComposition(widget);
            return true;
        }
        UINT nChar = 0;
        if (enter) {
            nChar = (key->modifiers() & Qt::ControlModifier) ? 10 : 13;
        } else if (!key->text().isEmpty() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            nChar = CharCodeOf(key->text());
        } else {
            return false;  // not a character: the widget's own key handling
        }
        const UINT nRepCnt = static_cast<UINT>(std::max(1, key->count()));
        const UINT nFlags = (key->nativeScanCode() & 0xFFu) | (key->isAutoRepeat() ? 0x4000u : 0u);
        m_view->m_bDefault = false;
        AfxGuardedDispatch([&] { m_view->OnChar(nChar, nRepCnt, nFlags); });
        return !m_view->m_bDefault;
    }

    CEditView* m_view;
    QString m_preedit;
    bool m_composing{false};
};

CEditView::CEditView() = default;

CEditView::~CEditView() = default;

BOOL CEditView::PreCreateWindow(CREATESTRUCT& cs) {
    cs.style = WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL | ES_AUTOHSCROLL | ES_AUTOVSCROLL |
               ES_MULTILINE | ES_NOHIDESEL;
    return CView::PreCreateWindow(cs);
}

void CEditView::OnDraw(CDC* /*pDC*/) {}

QWidget* CEditView::CreateViewWidget(const CREATESTRUCT& cs, QWidget* pParent) {
    m_dwStyle = cs.style;
    QWidget* widget = nullptr;
    if (cs.style & ES_MULTILINE) {
        auto* edit = new QPlainTextEdit(pParent);
        const bool sideways = (cs.style & (ES_AUTOHSCROLL | WS_HSCROLL)) != 0;
        edit->setLineWrapMode(sideways ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
        edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        edit->setVerticalScrollBarPolicy((cs.style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn
                                                                 : Qt::ScrollBarAlwaysOff);
        edit->setHorizontalScrollBarPolicy((cs.style & WS_HSCROLL) ? Qt::ScrollBarAlwaysOn
                                                                   : Qt::ScrollBarAlwaysOff);
        edit->setReadOnly((cs.style & ES_READONLY) != 0);
        // A read-only pane's text is still selectable and copyable, as an edit control's is.
        if (cs.style & ES_READONLY) {
            edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            edit->document()->setUndoRedoEnabled(false);
            // A log: the lines it shows may call the user to its window, once that is up.
            if (pParent != nullptr) DesktopNotifier::Instance().Watch(pParent->window());
        }
        edit->setFrameShape((cs.style & WS_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
        EditWidget* adapter = EditWidget::For(edit);
        if (m_nKeepLines > 0) adapter->KeepNewestLines(kMaxChars, m_nKeepLines);
        widget = edit;
    } else {
        auto* edit = new QLineEdit(pParent);
        edit->setMaxLength(kMaxChars);
        edit->setFrame((cs.style & WS_BORDER) != 0);
        edit->setReadOnly((cs.style & ES_READONLY) != 0);
        EditWidget* adapter = EditWidget::For(edit);
        if (!(cs.style & ES_AUTOHSCROLL)) adapter->FitWidth();
        // As a pane it takes the height its splitter row gives it, its one line at the top.
        edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        edit->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        widget = edit;
    }
    widget->setAttribute(Qt::WA_InputMethodEnabled, true);
    m_pFilter = new EditViewFilter(widget, this);
    widget->installEventFilter(m_pFilter);

    CDC dc;
    if (HBRUSH brush = CtlColor(&dc, (cs.style & ES_READONLY) ? CTLCOLOR_STATIC : CTLCOLOR_EDIT)) {
        QPalette palette = widget->palette();
        const QColor background = ToQColor(brush->GetColor());
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            palette.setColor(group, QPalette::Base, background);
            palette.setColor(group, QPalette::Window, background);
            if (dc.IsTextColorSet()) palette.setColor(group, QPalette::Text, ToQColor(dc.GetTextColor()));
        }
        widget->setPalette(palette);
        widget->setAutoFillBackground(true);
    }
    return widget;
}

HBRUSH CEditView::CtlColor(CDC* /*pDC*/, UINT /*nCtlColor*/) {
    return nullptr;
}

int CEditView::GetWindowTextLength() const {
    if (m_pEdit != nullptr && m_pEdit->IsMultiLine()) return m_pEdit->TextLength();
    return CWnd::GetWindowTextLength();
}

void CEditView::SetSel(int nStartChar, int nEndChar, BOOL bNoScroll) {
    if (m_pEdit != nullptr) m_pEdit->SetViewSel(nStartChar, nEndChar, bNoScroll != FALSE);
}

void CEditView::ScrollCaret() {
    if (m_pEdit != nullptr) m_pEdit->ScrollCaretSoon();
}

void CEditView::ReplaceSel(const char* lpszNewText, BOOL bCanUndo) {
    if (m_pEdit != nullptr)
        m_pEdit->ReplaceViewSel(lpszNewText != nullptr ? lpszNewText : "", bCanUndo != FALSE, kMaxChars);
}

void CEditView::KeepNewestLines(int nMaxLines) {
    m_nKeepLines = nMaxLines;
    if (m_pEdit != nullptr) m_pEdit->KeepNewestLines(kMaxChars, nMaxLines);
}

BOOL CEditView::CanUndo() const {
    if (IsReadOnly()) return FALSE;
    return m_pEdit != nullptr && m_pEdit->CanUndo() ? TRUE : FALSE;
}

BOOL CEditView::HasSelection() const {
    return m_pEdit != nullptr && m_pEdit->HasSelection() ? TRUE : FALSE;
}

void CEditView::Undo() {
    if (IsReadOnly()) return;
    if (m_pEdit != nullptr) m_pEdit->Undo();
}

void CEditView::Cut() {
    if (IsReadOnly()) return;
    if (m_pEdit != nullptr) m_pEdit->Cut();
}

void CEditView::Copy() {
    if (m_pEdit != nullptr) m_pEdit->Copy();
}

void CEditView::Paste() {
    if (IsReadOnly()) return;
    if (m_pEdit != nullptr) m_pEdit->Paste();
}

BOOL CEditView::OnCmdMsg(UINT nID, CCmdUI* pCmdUI) {
    switch (nID) {
        case ID_EDIT_UNDO:
            if (pCmdUI) {
                pCmdUI->Enable(CanUndo());
            } else {
                Undo();
            }
            return TRUE;
        case ID_EDIT_CUT:
            if (pCmdUI) {
                pCmdUI->Enable(HasSelection());
            } else {
                Cut();
            }
            return TRUE;
        case ID_EDIT_COPY:
            if (pCmdUI) {
                pCmdUI->Enable(HasSelection());
            } else {
                Copy();
            }
            return TRUE;
        case ID_EDIT_PASTE:
            if (pCmdUI) {
                pCmdUI->Enable(clipboardstate::HasText() ? TRUE : FALSE);
            } else {
                Paste();
            }
            return TRUE;
        default:
            return CView::OnCmdMsg(nID, pCmdUI);
    }
}

void CEditView::OnChar(UINT /*nChar*/, UINT /*nRepCnt*/, UINT /*nFlags*/) {
    Default();
}

void CEditView::SendChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
    m_bDefault = false;
    OnChar(nChar, nRepCnt, nFlags);
    if (!m_bDefault || m_pWidget == nullptr) return;
    m_bDefault = false;
    // The standard processing of a character that came without a key event: printable ones are
    // typed at the caret; Enter starts a new line in a multi-line pane only.
    if (IsReadOnly()) return;
    QString text;
    if (nChar == 13 && (m_dwStyle & ES_MULTILINE)) {
        text = QStringLiteral("\n");
    } else if (nChar >= 0x20 && nChar != 0x7F) {
        std::string bytes;
        if (nChar > 0xFF) bytes += static_cast<char>(nChar >> 8);
        bytes += static_cast<char>(nChar & 0xFF);
        for (UINT i = 0; i < std::max(1u, nRepCnt); ++i) text += widgettext::ToQt(bytes);
    }
    if (text.isEmpty()) return;
    if (m_pEdit != nullptr) m_pEdit->Insert(text);
}

void CEditView::Default() {
    m_bDefault = true;
}

void CEditView::AlertIfInactive() const {
    if (m_pWidget == nullptr) return;
    QWidget* window = m_pWidget->window();
    if (!window->isActiveWindow()) QApplication::alert(window);
}

void CEditView::AlertIfInactive(const char* lpszLine) const {
    AlertIfInactive();
    if (m_pWidget == nullptr || lpszLine == nullptr) return;
    QWidget* window = m_pWidget->window();
    if (!window->isActiveWindow())
        DesktopNotifier::Instance().LineArrived(window, widgettext::ToQt(lpszLine));
}
