#include "framework/ui/edit/CEdit.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

#include "framework/ui/edit/EditTextMirror.h"
#include "framework/ui/edit/WidgetText.h"

IMPLEMENT_DYNAMIC(CEdit, CWnd)

namespace {

// Character index of a byte position, with the cheap answer for "the end" first: that is what
// appending code asks for, and it must not walk the whole text each time.
qsizetype IndexOfPlain(QPlainTextEdit* edit, int nBytes) {
    const int docEnd = edit->document()->characterCount() - 1;
    if (nBytes < 0 || nBytes >= EditTextMirror::For(edit)->Length()) return docEnd;
    return widgettext::IndexOfByte(edit->toPlainText(), nBytes, true);
}

// A box that keeps its newest lines is appended to line by line: it scrolls once per pass.
void ScrollCaretOf(QPlainTextEdit* edit) {
    if (EditTextMirror::For(edit)->IsBounded()) {
        EditTextMirror::ScrollCaretSoon(edit);
    } else {
        edit->ensureCursorVisible();
    }
}

}  // namespace

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL bNoScroll) {
    if (auto* plain = qobject_cast<QPlainTextEdit*>(m_pWidget)) {
        QTextCursor cursor = plain->textCursor();
        if (nStartChar == -1) {
            cursor.clearSelection();
        } else {
            const qsizetype end = IndexOfPlain(plain, nEndChar);
            const qsizetype start = nStartChar == nEndChar ? end : IndexOfPlain(plain, nStartChar);
            if (cursor.anchor() == start && cursor.position() == end) {
                // Already so (the caret at the end before an append): placing it again would
                // lay the document out once more.
                if (!bNoScroll) ScrollCaretOf(plain);
                return;
            }
            cursor.setPosition(static_cast<int>(start));
            cursor.setPosition(static_cast<int>(end), QTextCursor::KeepAnchor);
        }
        plain->setTextCursor(cursor);
        if (!bNoScroll) plain->ensureCursorVisible();
    } else if (auto* line = qobject_cast<QLineEdit*>(m_pWidget)) {
        const QString text = line->text();
        if (nStartChar == -1) {
            line->deselect();
            return;
        }
        const auto at = [&](int n) { return n < 0 ? text.size() : widgettext::IndexOfByte(text, n); };
        const qsizetype start = at(nStartChar);
        const qsizetype end = at(nEndChar);
        line->setSelection(static_cast<int>(start), static_cast<int>(end - start));
    }
}

void CEdit::GetSel(int& nStartChar, int& nEndChar) const {
    nStartChar = nEndChar = 0;
    if (auto* plain = qobject_cast<QPlainTextEdit*>(m_pWidget)) {
        const QTextCursor cursor = plain->textCursor();
        const QString text = plain->toPlainText();
        nStartChar = widgettext::ByteLength(text.left(cursor.selectionStart()), true);
        nEndChar = widgettext::ByteLength(text.left(cursor.selectionEnd()), true);
    } else if (auto* line = qobject_cast<QLineEdit*>(m_pWidget)) {
        const QString text = line->text();
        const int start = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
        const int end = line->hasSelectedText() ? line->selectionEnd() : start;
        nStartChar = widgettext::ByteLength(text.left(start));
        nEndChar = widgettext::ByteLength(text.left(end));
    }
}

void CEdit::ReplaceSel(const char* lpszNewText, BOOL bCanUndo) {
    const std::string_view bytes(lpszNewText != nullptr ? lpszNewText : "");
    if (auto* plain = qobject_cast<QPlainTextEdit*>(m_pWidget)) {
        QTextDocument* document = plain->document();
        const bool undo = document->isUndoRedoEnabled();
        // A change that cannot be undone must not land on the undo stack, which would otherwise
        // grow with every line a log box receives.
        if (!bCanUndo && undo) document->setUndoRedoEnabled(false);
        QTextCursor cursor = plain->textCursor();
        EditTextMirror* mirror = EditTextMirror::For(plain);
        if (!cursor.hasSelection() && cursor.position() == document->characterCount() - 1) {
            mirror->AppendAtEnd(bytes);
        } else {
            cursor.insertText(widgettext::ToQtLines(bytes));
            plain->setTextCursor(cursor);
        }
        if (!bCanUndo && undo) document->setUndoRedoEnabled(true);
        if (!mirror->IsBounded()) plain->ensureCursorVisible();
    } else if (auto* line = qobject_cast<QLineEdit*>(m_pWidget)) {
        line->insert(widgettext::ToQt(bytes));
    }
}

void CEdit::ScrollCaret() {
    if (auto* plain = qobject_cast<QPlainTextEdit*>(m_pWidget)) ScrollCaretOf(plain);
}

void CEdit::KeepNewestLines(int nMaxChars, int nMaxLines) {
    if (auto* plain = qobject_cast<QPlainTextEdit*>(m_pWidget))
        EditTextMirror::For(plain)->SetBounds(nMaxChars, nMaxLines);
}

BOOL CEdit::SetReadOnly(BOOL bReadOnly) {
    if (auto* plain = qobject_cast<QPlainTextEdit*>(m_pWidget)) {
        plain->setReadOnly(bReadOnly != FALSE);
        return TRUE;
    }
    if (auto* line = qobject_cast<QLineEdit*>(m_pWidget)) {
        line->setReadOnly(bReadOnly != FALSE);
        return TRUE;
    }
    return FALSE;
}
