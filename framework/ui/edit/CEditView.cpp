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
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <algorithm>

#include "framework/core/Cp932.h"
#include "framework/core/Dispatch.h"
#include "framework/ui/desktop/ClipboardState.h"
#include "framework/ui/desktop/DesktopNotifier.h"
#include "framework/ui/edit/EditFitWidth.h"
#include "framework/ui/edit/EditTextMirror.h"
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
        if (m_nKeepLines > 0) EditTextMirror::For(edit)->SetBounds(kMaxChars, m_nKeepLines);
        widget = edit;
    } else {
        auto* edit = new QLineEdit(pParent);
        edit->setMaxLength(kMaxChars);
        edit->setFrame((cs.style & WS_BORDER) != 0);
        edit->setReadOnly((cs.style & ES_READONLY) != 0);
        if (!(cs.style & ES_AUTOHSCROLL)) editfit::Install(edit);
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
    if (auto* plain = qobject_cast<QPlainTextEdit*>(m_pWidget)) return EditTextMirror::For(plain)->Length();
    return CWnd::GetWindowTextLength();
}

namespace {
// Widget position of a byte position of the text as GetWindowText gives it.
int WidgetPosition(const CString& text, int nByte, bool multiLine) {
    if (nByte <= 0) return 0;
    const std::string_view prefix = text.view().substr(0, static_cast<std::size_t>(nByte));
    return static_cast<int>(multiLine ? widgettext::ToQtLines(prefix).size()
                                      : widgettext::ToQt(prefix).size());
}
}  // namespace

void CEditView::SetSel(int nStartChar, int nEndChar, BOOL bNoScroll) {
    if (auto* plain = qobject_cast<QPlainTextEdit*>(m_pWidget)) {
        QTextCursor cursor = plain->textCursor();
        const int end = plain->document()->characterCount() - 1;
        if (nStartChar == -1) {
            cursor.clearSelection();
        } else {
            EditTextMirror* mirror = EditTextMirror::For(plain);
            const int length = mirror->Length();
            auto toWidget = [&](int nByte) {
                if (nByte < 0 || nByte >= length) return end;
                return std::min(end, WidgetPosition(mirror->Text(), nByte, true));
            };
            const int anchor = toWidget(nStartChar);
            const int position = toWidget(nEndChar);
            // The log asks for the end after every line, where the caret already is.
            if (cursor.anchor() == anchor && cursor.position() == position) {
                if (!bNoScroll) EditTextMirror::ScrollCaretSoon(plain);
                return;
            }
            cursor.setPosition(anchor);
            cursor.setPosition(position, QTextCursor::KeepAnchor);
        }
        plain->setTextCursor(cursor);  // this also scrolls the caret into view
    } else if (auto* line = qobject_cast<QLineEdit*>(m_pWidget)) {
        if (nStartChar == -1) {
            line->deselect();
            return;
        }
        const CString text = widgettext::Get(line);
        auto toWidget = [&](int nByte) {
            const int end = static_cast<int>(line->text().size());
            if (nByte < 0 || nByte >= text.GetLength()) return end;
            return std::min(end, WidgetPosition(text, nByte, false));
        };
        const int start = toWidget(nStartChar);
        const int stop = toWidget(nEndChar);
        line->setSelection(start, stop - start);
        if (start == stop) line->setCursorPosition(start);
    }
}

void CEditView::ScrollCaret() {
    if (auto* plain = qobject_cast<QPlainTextEdit*>(m_pWidget)) EditTextMirror::ScrollCaretSoon(plain);
}

void CEditView::ReplaceSel(const char* lpszNewText, BOOL bCanUndo) {
    const std::string_view bytes(lpszNewText != nullptr ? lpszNewText : "");
    if (auto* plain = qobject_cast<QPlainTextEdit*>(m_pWidget)) {
        QTextDocument* doc = plain->document();
        QTextCursor cursor = plain->textCursor();
        EditTextMirror* mirror = EditTextMirror::For(plain);
        const int held = doc->characterCount() - 1;
        const bool atEnd = !cursor.hasSelection() && cursor.position() == held;
        // An edit control's replacement without undo leaves nothing to undo.
        const bool suspendUndo = !bCanUndo && doc->isUndoRedoEnabled();
        if (atEnd && mirror->IsBounded()) {
            // The log: the newest text always goes in, the oldest lines make room.
            if (suspendUndo) doc->setUndoRedoEnabled(false);
            mirror->AppendAtEnd(bytes);
            if (suspendUndo) doc->setUndoRedoEnabled(true);
            return;
        }
        const int room = kMaxChars - (held - static_cast<int>(cursor.selectedText().size()));
        QString text = widgettext::ToQtLines(bytes);
        bool cut = false;
        if (text.size() > room) {
            qsizetype keep = std::max(0, room);
            if (keep > 0 && text.at(keep - 1).isHighSurrogate()) --keep;
            text.truncate(keep);
            cut = true;
        }
        if (text.isEmpty() && !cursor.hasSelection()) return;
        if (suspendUndo) doc->setUndoRedoEnabled(false);
        if (atEnd) {
            // The common case, the text growing at its end: the byte mirror grows with it.
            // The mirror leaves the caret after the text, which scrolls it into view.
            mirror->AppendAtEnd(cut ? widgettext::FromQtLines(text).view() : bytes);
        } else {
            cursor.insertText(text);
            plain->setTextCursor(cursor);
        }
        if (suspendUndo) doc->setUndoRedoEnabled(true);
    } else if (auto* line = qobject_cast<QLineEdit*>(m_pWidget)) {
        line->insert(widgettext::ToQt(bytes));
    }
}

void CEditView::KeepNewestLines(int nMaxLines) {
    m_nKeepLines = nMaxLines;
    if (auto* plain = qobject_cast<QPlainTextEdit*>(m_pWidget))
        EditTextMirror::For(plain)->SetBounds(kMaxChars, nMaxLines);
}

BOOL CEditView::CanUndo() const {
    if (IsReadOnly()) return FALSE;
    if (auto* plain = qobject_cast<QPlainTextEdit*>(m_pWidget)) return plain->document()->isUndoAvailable();
    if (auto* line = qobject_cast<QLineEdit*>(m_pWidget)) return line->isUndoAvailable();
    return FALSE;
}

BOOL CEditView::HasSelection() const {
    if (auto* plain = qobject_cast<QPlainTextEdit*>(m_pWidget)) return plain->textCursor().hasSelection();
    if (auto* line = qobject_cast<QLineEdit*>(m_pWidget)) return line->hasSelectedText();
    return FALSE;
}

void CEditView::Undo() {
    if (IsReadOnly()) return;
    if (auto* plain = qobject_cast<QPlainTextEdit*>(m_pWidget)) {
        plain->undo();
    } else if (auto* line = qobject_cast<QLineEdit*>(m_pWidget)) {
        line->undo();
    }
}

void CEditView::Cut() {
    if (IsReadOnly()) return;
    if (auto* plain = qobject_cast<QPlainTextEdit*>(m_pWidget)) {
        plain->cut();
    } else if (auto* line = qobject_cast<QLineEdit*>(m_pWidget)) {
        line->cut();
    }
}

void CEditView::Copy() {
    if (auto* plain = qobject_cast<QPlainTextEdit*>(m_pWidget)) {
        plain->copy();
    } else if (auto* line = qobject_cast<QLineEdit*>(m_pWidget)) {
        line->copy();
    }
}

void CEditView::Paste() {
    if (IsReadOnly()) return;
    if (auto* plain = qobject_cast<QPlainTextEdit*>(m_pWidget)) {
        plain->paste();
    } else if (auto* line = qobject_cast<QLineEdit*>(m_pWidget)) {
        line->paste();
    }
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
    if (auto* plain = qobject_cast<QPlainTextEdit*>(m_pWidget)) {
        plain->insertPlainText(text);
    } else if (auto* line = qobject_cast<QLineEdit*>(m_pWidget)) {
        line->insert(text);
    }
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
