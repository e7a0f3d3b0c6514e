/*
 * Drives a single-line or a multi-line Qt edit through the same calls, with positions given as
 * code page 932 bytes. For hangs one adapter on a widget, and the constructor adds a mirror when
 * the widget is multi-line, so m_plain and m_mirror are either both set or both null. Selection
 * calls turn byte positions into Qt character positions. Replacement calls hand text at the end of
 * the document to the mirror and insert it through a cursor elsewhere. Where undo is not wanted,
 * the document's undo is switched off before the insertion and back on after it.
 */
#include "framework/ui/edit/EditWidget.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QVariant>
#include <algorithm>

#include "framework/ui/edit/EditByteLimit.h"
#include "framework/ui/edit/EditFitWidth.h"
#include "framework/ui/edit/EditTextMirror.h"
#include "framework/ui/edit/WidgetText.h"

namespace {

// Set once, when the adapter is made; the per-line paths hold the pointer instead.
constexpr const char* kAdapterProperty = "mirelo.edit";

// Character index of a byte position, with the cheap answer for "the end" first: that is what
// appending code asks for, and it must not walk the whole text each time.
qsizetype IndexOfPlain(QPlainTextEdit* edit, EditTextMirror* mirror, int nBytes) {
    // characterCount() includes the closing paragraph separator, so the last caret position is one
    // less: "abc" counts 4 and ends at 3, an empty document counts 1 and ends at 0.
    const int docEnd = edit->document()->characterCount() - 1;
    if (nBytes < 0 || nBytes >= mirror->Length()) return docEnd;
    // Only a position inside the text pays for the copy made by toPlainText() and the walk over
    // it.
    return widgettext::IndexOfByte(edit->toPlainText(), nBytes, true);
}

// Widget position of a byte position of the text as GetWindowText gives it.
int WidgetPosition(const CString& text, int nByte, bool multiLine) {
    if (nByte <= 0) return 0;
    // Converting just the prefix gives the position as its length. In "A\r\nB", byte 3 gives "A\n"
    // and so 2; byte 2, between CR and LF, also gives 2, because ToQtLines makes a lone CR a full
    // break.
    const std::string_view prefix = text.view().substr(0, static_cast<std::size_t>(nByte));
    return static_cast<int>(multiLine ? widgettext::ToQtLines(prefix).size()
                                      : widgettext::ToQt(prefix).size());
}

}  // namespace

EditWidget* EditWidget::For(QWidget* pWidget) {
    if (pWidget == nullptr) return nullptr;
    // The property holds the adapter as a QObject*, the type it is stored with below;
    // value<QObject*>() depends on the two agreeing.
    const QVariant held = pWidget->property(kAdapterProperty);
    if (held.isValid()) return static_cast<EditWidget*>(held.value<QObject*>());
    auto* line = qobject_cast<QLineEdit*>(pWidget);
    auto* plain = qobject_cast<QPlainTextEdit*>(pWidget);
    // Nothing is stored for a widget that is not an edit, so the casts run again at the next call.
    if (line == nullptr && plain == nullptr) return nullptr;
    auto* adapter = new EditWidget(pWidget, line, plain);
    pWidget->setProperty(kAdapterProperty, QVariant::fromValue(static_cast<QObject*>(adapter)));
    return adapter;
}

bool EditWidget::IsEdit(const QWidget* pWidget) {
    return qobject_cast<const QLineEdit*>(pWidget) != nullptr || IsMultiLineEdit(pWidget);
}

bool EditWidget::IsMultiLineEdit(const QWidget* pWidget) {
    return qobject_cast<const QPlainTextEdit*>(pWidget) != nullptr;
}

// The widget becomes the QObject parent and deletes the adapter with itself; callers of For never
// delete it.
EditWidget::EditWidget(QWidget* pWidget, QLineEdit* pLine, QPlainTextEdit* pPlain)
    : QObject(pWidget), m_line(pLine), m_plain(pPlain) {
    if (m_plain != nullptr) m_mirror = new EditTextMirror(m_plain);
}

CString EditWidget::Text() const {
    if (m_mirror != nullptr) return m_mirror->Text();
    return widgettext::FromQt(m_line->text());
}

void EditWidget::CopyTextTo(CString& rText) const {
    if (m_mirror != nullptr) {
        m_mirror->CopyTo(rText);
    } else {
        rText = widgettext::FromQt(m_line->text());
    }
}

// A single-line edit has no mirror, so its whole text is converted just to be counted.
int EditWidget::TextLength() const {
    if (m_mirror != nullptr) return m_mirror->Length();
    return widgettext::FromQt(m_line->text()).GetLength();
}

void EditWidget::SetText(const CString& text) {
    if (m_mirror != nullptr) {
        m_mirror->SetText(text.view());
    } else {
        m_line->setText(widgettext::ToQt(text.view()));
    }
}

// A start of -1 drops the selection and leaves the caret where it is; a negative end means the end
// of the text, so (0, -1) selects everything. The multi-line branch compares with the current
// cursor first, to avoid a needless layout.
void EditWidget::SetSel(int nStartChar, int nEndChar, bool bNoScroll) {
    if (m_plain != nullptr) {
        QTextCursor cursor = m_plain->textCursor();
        if (nStartChar == -1) {
            cursor.clearSelection();
        } else {
            const qsizetype end = IndexOfPlain(m_plain, m_mirror, nEndChar);
            // An empty range needs one conversion, not two; for a position inside the text each
            // one copies the document.
            const qsizetype start =
                nStartChar == nEndChar ? end : IndexOfPlain(m_plain, m_mirror, nStartChar);
            if (cursor.anchor() == start && cursor.position() == end) {
                // Already so (the caret at the end before an append): placing it again would
                // lay the document out once more.
                if (!bNoScroll) ScrollCaret();
                return;
            }
            // The first call moves anchor and caret together, the second only the caret. That
            // order makes nStartChar the anchor and nEndChar the caret.
            cursor.setPosition(static_cast<int>(start));
            cursor.setPosition(static_cast<int>(end), QTextCursor::KeepAnchor);
        }
        m_plain->setTextCursor(cursor);
        if (!bNoScroll) m_plain->ensureCursorVisible();
        return;
    }
    const QString text = m_line->text();
    if (nStartChar == -1) {
        m_line->deselect();
        return;
    }
    // Negative is tested here because IndexOfByte answers 0 for it, not the end.
    const auto at = [&](int n) { return n < 0 ? text.size() : widgettext::IndexOfByte(text, n); };
    const qsizetype start = at(nStartChar);
    const qsizetype end = at(nEndChar);
    m_line->setSelection(static_cast<int>(start), static_cast<int>(end - start));
}

// Reports the selection in bytes, start before end whichever way it was made. In "ab\ncd" a caret
// at character 4 has "ab\nc" before it and is reported as 5, the break counting as two. Without a
// selection both values are the caret.
void EditWidget::GetSel(int& nStartChar, int& nEndChar) const {
    if (m_plain != nullptr) {
        const QTextCursor cursor = m_plain->textCursor();
        const QString text = m_plain->toPlainText();
        nStartChar = widgettext::ByteLength(text.left(cursor.selectionStart()), true);
        nEndChar = widgettext::ByteLength(text.left(cursor.selectionEnd()), true);
        return;
    }
    const QString text = m_line->text();
    const int start = m_line->hasSelectedText() ? m_line->selectionStart() : m_line->cursorPosition();
    const int end = m_line->hasSelectedText() ? m_line->selectionEnd() : start;
    nStartChar = widgettext::ByteLength(text.left(start));
    nEndChar = widgettext::ByteLength(text.left(end));
}

// Replaces the selection, or inserts at the caret when there is none. In a multi-line edit, only
// an insertion at the very end with nothing selected can go to the mirror; any other one changes
// the document behind it, and the mirror's next read converts the text again.
void EditWidget::ReplaceSel(std::string_view bytes, bool bCanUndo) {
    if (m_plain == nullptr) {
        m_line->insert(widgettext::ToQt(bytes));
        return;
    }
    QTextDocument* document = m_plain->document();
    // Remembered so that undo is switched back on only if it was on before. Disabling it also
    // empties the undo stack, so earlier steps are lost as well.
    const bool undo = document->isUndoRedoEnabled();
    // A change that cannot be undone must not land on the undo stack, which would otherwise grow
    // with every line a log box receives.
    if (!bCanUndo && undo) document->setUndoRedoEnabled(false);
    QTextCursor cursor = m_plain->textCursor();
    if (!cursor.hasSelection() && cursor.position() == document->characterCount() - 1) {
        m_mirror->AppendAtEnd(bytes);
    } else {
        // The cursor is a copy of the widget's own; insertText replaces what it has selected, and
        // setTextCursor then puts the widget's caret after the new text.
        cursor.insertText(widgettext::ToQtLines(bytes));
        m_plain->setTextCursor(cursor);
    }
    if (!bCanUndo && undo) document->setUndoRedoEnabled(true);
    // A bounded edit is left out because its mirror scrolls once the event loop pass is through.
    if (!m_mirror->IsBounded()) m_plain->ensureCursorVisible();
}

void EditWidget::ScrollCaret() {
    if (m_plain == nullptr) return;
    // A box that keeps its newest lines is appended to line by line: it scrolls once per pass.
    if (m_mirror->IsBounded()) {
        m_mirror->ScrollCaretSoon();
    } else {
        m_plain->ensureCursorVisible();
    }
}

void EditWidget::KeepNewestLines(int nMaxChars, int nMaxLines) {
    if (m_mirror != nullptr) m_mirror->SetBounds(nMaxChars, nMaxLines);
}

// Like SetSel, but inner positions are converted from the mirror's bytes, not from a copy of the
// document's text. For a multi-line edit whose caret is already in place, only a delayed scroll is
// asked for.
void EditWidget::SetViewSel(int nStartChar, int nEndChar, bool bNoScroll) {
    if (m_plain != nullptr) {
        QTextCursor cursor = m_plain->textCursor();
        const int end = m_plain->document()->characterCount() - 1;
        if (nStartChar == -1) {
            cursor.clearSelection();
        } else {
            const int length = m_mirror->Length();
            auto toWidget = [&](int nByte) {
                if (nByte < 0 || nByte >= length) return end;
                // The mirror's text can be longer than the document when it holds back a final
                // break. With "ab\r\n" and the document at "ab", byte 3 converts to character 3
                // and is brought back to 2, the last position that exists.
                return std::min(end, WidgetPosition(m_mirror->Text(), nByte, true));
            };
            const int anchor = toWidget(nStartChar);
            const int position = toWidget(nEndChar);
            // The log asks for the end after every line, where the caret already is.
            if (cursor.anchor() == anchor && cursor.position() == position) {
                if (!bNoScroll) m_mirror->ScrollCaretSoon();
                return;
            }
            cursor.setPosition(anchor);
            cursor.setPosition(position, QTextCursor::KeepAnchor);
        }
        m_plain->setTextCursor(cursor);  // this also scrolls the caret into view
        return;
    }
    if (nStartChar == -1) {
        m_line->deselect();
        return;
    }
    const CString text = widgettext::Get(m_line);
    auto toWidget = [&](int nByte) {
        // The end is counted in Qt's characters while the test below compares bytes: one
        // double-byte character has an end of 1 and a length of 2, so byte 2 is the end.
        const int end = static_cast<int>(m_line->text().size());
        if (nByte < 0 || nByte >= text.GetLength()) return end;
        return std::min(end, WidgetPosition(text, nByte, false));
    };
    const int start = toWidget(nStartChar);
    const int stop = toWidget(nEndChar);
    m_line->setSelection(start, stop - start);
    if (start == stop) m_line->setCursorPosition(start);
}

// Replaces the selection within a limit of nMaxChars, counted as Qt counts, a break being one. A
// bounded edit takes its own path for text added at the end, where the limit is not applied and
// the mirror drops old lines instead.
void EditWidget::ReplaceViewSel(std::string_view bytes, bool bCanUndo, int nMaxChars) {
    if (m_plain == nullptr) {
        m_line->insert(widgettext::ToQt(bytes));
        return;
    }
    QTextDocument* doc = m_plain->document();
    QTextCursor cursor = m_plain->textCursor();
    const int held = doc->characterCount() - 1;
    const bool atEnd = !cursor.hasSelection() && cursor.position() == held;
    // An edit control's replacement without undo leaves nothing to undo.
    const bool suspendUndo = !bCanUndo && doc->isUndoRedoEnabled();
    if (atEnd && m_mirror->IsBounded()) {
        // The log: the newest text always goes in, the oldest lines make room.
        if (suspendUndo) doc->setUndoRedoEnabled(false);
        m_mirror->AppendAtEnd(bytes);
        if (suspendUndo) doc->setUndoRedoEnabled(true);
        return;
    }
    // The selected text is about to go, so its space counts as free: with a limit of 10, 8
    // characters held and 3 of them selected, room is 10 - (8 - 3) = 5.
    const int room = nMaxChars - (held - static_cast<int>(cursor.selectedText().size()));
    QString text = widgettext::ToQtLines(bytes);
    bool cut = false;
    if (text.size() > room) {
        // room is negative when the document already exceeds the limit; nothing is inserted then.
        qsizetype keep = std::max(0, room);
        // A cut must not split a surrogate pair: if the last unit kept is the first half of one,
        // it is dropped too, so a keep of 3 becomes 2.
        if (keep > 0 && text.at(keep - 1).isHighSurrogate()) --keep;
        text.truncate(keep);
        cut = true;
    }
    // With a selection, an empty text still has work to do: it deletes the selection. Returning
    // before undo is suspended keeps the undo history when nothing changes.
    if (text.isEmpty() && !cursor.hasSelection()) return;
    if (suspendUndo) doc->setUndoRedoEnabled(false);
    if (atEnd) {
        // The common case, the text growing at its end: the byte mirror grows with it. The
        // mirror leaves the caret after the text, which scrolls it into view.
        m_mirror->AppendAtEnd(cut ? widgettext::FromQtLines(text).view() : bytes);
    } else {
        cursor.insertText(text);
        m_plain->setTextCursor(cursor);
    }
    if (suspendUndo) doc->setUndoRedoEnabled(true);
}

void EditWidget::ScrollCaretSoon() {
    if (m_mirror != nullptr) m_mirror->ScrollCaretSoon();
}

void EditWidget::SetReadOnly(bool bReadOnly) {
    if (m_plain != nullptr) {
        m_plain->setReadOnly(bReadOnly);
    } else {
        m_line->setReadOnly(bReadOnly);
    }
}

bool EditWidget::CanUndo() const {
    return m_plain != nullptr ? m_plain->document()->isUndoAvailable() : m_line->isUndoAvailable();
}

bool EditWidget::HasSelection() const {
    return m_plain != nullptr ? m_plain->textCursor().hasSelection() : m_line->hasSelectedText();
}

void EditWidget::Undo() {
    // A generic lambda, because the two widget classes share no base that declares these calls;
    // OnWidget instantiates it for both types.
    OnWidget([](auto* w) { w->undo(); });
}

void EditWidget::Cut() {
    OnWidget([](auto* w) { w->cut(); });
}

void EditWidget::Copy() {
    OnWidget([](auto* w) { w->copy(); });
}

void EditWidget::Paste() {
    OnWidget([](auto* w) { w->paste(); });
}

void EditWidget::SelectAll() {
    OnWidget([](auto* w) { w->selectAll(); });
}

// Bypasses the mirror even at the end of the text, so the next read of a multi-line edit converts
// the document afresh.
void EditWidget::Insert(const QString& text) {
    if (m_plain != nullptr) {
        m_plain->insertPlainText(text);
    } else {
        m_line->insert(text);
    }
}

void EditWidget::SetByteLimit(int nBytes) {
    m_byteLimit = nBytes;
    if (m_line != nullptr) editlimit::Install(m_line, nBytes);
}

void EditWidget::FitWidth() {
    // A multi-line edit ignores the call.
    if (m_line != nullptr) editfit::Install(m_line);
}
