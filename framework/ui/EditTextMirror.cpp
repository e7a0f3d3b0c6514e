#include "framework/ui/EditTextMirror.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QVariant>

#include "framework/ui/WidgetText.h"

namespace {
constexpr const char* kMirrorProperty = "mirelo.textMirror";

// Wrapping at word boundaries with a fallback inside over-long words costs Qt time quadratic in
// the word's length (a megabyte without a blank takes minutes). Once such a run arrives, the edit
// wraps anywhere instead, which is linear; ordinary lines never get there.
constexpr qsizetype kLongestWordForWordWrap = 2000;

void GuardLayout(QPlainTextEdit* edit, const QString& text) {
    if (edit->wordWrapMode() != QTextOption::WrapAtWordBoundaryOrAnywhere ||
        text.size() <= kLongestWordForWordWrap)
        return;
    qsizetype run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > kLongestWordForWordWrap) {
            edit->setWordWrapMode(QTextOption::WrapAnywhere);
            return;
        }
    }
}
}  // namespace

EditTextMirror* EditTextMirror::For(QPlainTextEdit* pEdit) {
    const QVariant held = pEdit->property(kMirrorProperty);
    if (held.isValid()) return static_cast<EditTextMirror*>(held.value<QObject*>());
    auto* mirror = new EditTextMirror(pEdit);
    pEdit->setProperty(kMirrorProperty, QVariant::fromValue(static_cast<QObject*>(mirror)));
    return mirror;
}

EditTextMirror::EditTextMirror(QPlainTextEdit* pEdit) : QObject(pEdit), m_edit(pEdit) {
    QObject::connect(pEdit->document(), &QTextDocument::contentsChanged, this, [this] {
        if (m_quiet == 0) m_valid = false;
    });
}

void EditTextMirror::Refresh() {
    if (m_valid) return;
    m_text = widgettext::FromQtLines(m_edit->toPlainText());
    m_valid = true;
}

const CString& EditTextMirror::Text() {
    Refresh();
    return m_text;
}

int EditTextMirror::Length() {
    Refresh();
    return m_text.GetLength();
}

void EditTextMirror::SetText(std::string_view cp932) {
    const QString text = widgettext::ToQtLines(cp932);
    GuardLayout(m_edit, text);
    ++m_quiet;
    m_edit->setPlainText(text);
    --m_quiet;
    // The mirror is what reading the widget would give, not the bytes given (those may hold
    // bytes without a character, which read back as '?').
    m_text = widgettext::FromQtLines(text);
    m_valid = true;
}

void EditTextMirror::AppendAtEnd(std::string_view cp932) {
    const QString text = widgettext::ToQtLines(cp932);
    GuardLayout(m_edit, text);
    QTextCursor cursor(m_edit->document());
    cursor.movePosition(QTextCursor::End);
    // A caret already at the end moves along with the insertion; only otherwise is it placed.
    const QTextCursor caret = m_edit->textCursor();
    const bool caretAtEnd = !caret.hasSelection() && caret.position() == cursor.position();
    ++m_quiet;
    cursor.insertText(text);
    --m_quiet;
    if (!caretAtEnd || m_edit->textCursor().position() != cursor.position()) m_edit->setTextCursor(cursor);
    if (m_valid) m_text += widgettext::FromQtLines(text);
}
