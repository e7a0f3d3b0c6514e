#include "framework/ui/edit/EditTextMirror.h"

#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "framework/ui/edit/EditWidget.h"
#include "framework/ui/edit/WidgetText.h"

namespace {
// Wrapping at word boundaries with a fallback inside over-long words costs Qt time quadratic in
// the word's length (a megabyte without a blank takes minutes). Once such a run arrives, the edit
// wraps anywhere instead, which is linear; ordinary lines never get there.
constexpr qsizetype kLongestWordForWordWrap = 2000;

// A bounded edit that is full drops this share of each bound more than the new text needs, so
// that lines leave the top in batches: each removal repaints the view and moves the whole mirror.
constexpr int kTrimShare = 32;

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

// The last part of text that has at most maxChars characters and maxLines breaks, never starting
// inside a surrogate pair.
QString TailWithin(const QString& text, int maxChars, int maxLines) {
    qsizetype start = std::max<qsizetype>(0, text.size() - maxChars);
    int breaks = 0;
    for (qsizetype i = text.size() - 1; i >= start; --i) {
        if (text.at(i) == QLatin1Char('\n') && ++breaks > maxLines) {
            start = i + 1;
            break;
        }
    }
    if (start < text.size() && text.at(start).isLowSurrogate()) ++start;
    return text.mid(start);
}

// Bytes of the first `lines` lines of a mirror, their breaks included. A CR LF in the mirror is
// always a line break (no trail byte is below 0x40), so the breaks are found without converting
// the lines' text again.
std::size_t BytesOfFirstLines(std::string_view text, int lines) {
    std::size_t at = 0;
    for (int i = 0; i < lines; ++i) {
        const std::size_t br = text.find("\r\n", at);
        if (br == std::string_view::npos) return text.size();
        at = br + 2;
    }
    return at;
}

}  // namespace

void EditTextMirror::ScrollCaretSoon() {
    if (m_scrollPending) return;
    m_scrollPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_scrollPending = false;
            EndBurst();
            m_edit->ensureCursorVisible();
        },
        Qt::QueuedConnection);
}

void EditTextMirror::BeginBurst() {
    // Qt lays out every new last line at once for the scroll bar's range, which costs more than
    // the line itself; a burst needs only the last screenful laid out, at its end.
    m_edit->viewport()->setUpdatesEnabled(false);
    m_edit->document()->documentLayout()->blockSignals(true);
    m_burst = true;
}

void EditTextMirror::EndBurst() {
    m_appendsThisPass = 0;
    if (!m_burst) return;
    m_burst = false;
    QAbstractTextDocumentLayout* layout = m_edit->document()->documentLayout();
    layout->blockSignals(false);
    emit layout->documentSizeChanged(layout->documentSize());
    m_edit->viewport()->setUpdatesEnabled(true);
}

QString EditTextMirror::PlainTextOf(const QPlainTextEdit* pEdit) {
    const EditTextMirror* mirror = EditWidget::For(pEdit)->Mirror();
    QString text = pEdit->toPlainText();
    if (mirror != nullptr && mirror->m_pendingBreak) text += QLatin1Char('\n');
    return text;
}

EditTextMirror::EditTextMirror(QPlainTextEdit* pEdit) : QObject(pEdit), m_edit(pEdit) {
    QObject::connect(pEdit->document(), &QTextDocument::contentsChanged, this, [this] {
        if (m_quiet == 0) Invalidate();
    });
}

void EditTextMirror::Invalidate() {
    // Whoever changed the document behind the framework's back set the whole text.
    m_valid = false;
    m_pendingBreak = false;
}

void EditTextMirror::Refresh() {
    if (m_valid) return;
    m_text = widgettext::FromQtLines(m_edit->toPlainText());
    if (m_pendingBreak) m_text += "\r\n";
    m_valid = true;
    ++m_generation;
}

const CString& EditTextMirror::Text() {
    Refresh();
    return m_text;
}

int EditTextMirror::Length() {
    Refresh();
    return m_text.GetLength();
}

void EditTextMirror::CopyTo(CString& rText) {
    Refresh();
    CString& out = rText;
    const std::string_view text = m_text.view();
    if (m_copiedTo == &out && m_copiedGeneration == m_generation && out.size() == m_copiedSize &&
        m_copiedSize <= text.size()) {
        out.append(text.data() + m_copiedSize, text.size() - m_copiedSize);
    } else {
        out.Assign(text.data(), text.size());
    }
    m_copiedTo = &out;
    m_copiedSize = out.size();
    m_copiedGeneration = m_generation;
}

void EditTextMirror::SetBounds(int nMaxChars, int nMaxLines) {
    m_maxChars = std::max(0, nMaxChars);
    m_maxLines = std::max(0, nMaxLines);
}

void EditTextMirror::SetText(std::string_view cp932) {
    QString text = widgettext::ToQtLines(cp932);
    m_pendingBreak = false;
    if (IsBounded()) {
        text = TailWithin(text, m_maxChars, m_maxLines);
        if (text.endsWith(QLatin1Char('\n'))) {
            text.chop(1);
            m_pendingBreak = true;
        }
    }
    GuardLayout(m_edit, text);
    ++m_quiet;
    m_edit->setPlainText(text);
    --m_quiet;
    // The mirror is what reading the widget would give, not the bytes given (those may hold
    // bytes without a character, which read back as '?').
    m_text = widgettext::FromQtLines(text);
    if (m_pendingBreak) m_text += "\r\n";
    m_valid = true;
    ++m_generation;
}

void EditTextMirror::AppendAtEnd(std::string_view cp932) {
    QString text = widgettext::ToQtLines(cp932);
    if (text.isEmpty()) return;
    if (IsBounded()) {
        // A single line repaints only itself; from the second line of one pass on (a burst
        // draining) the view stops repainting until the pass is through, then paints once.
        if (++m_appendsThisPass == 2) BeginBurst();
        ScrollCaretSoon();
    }
    if (IsBounded() && !MakeRoom(text.size(), text.count(QLatin1Char('\n'))))
        text = TailWithin(text, m_maxChars, m_maxLines);
    if (m_valid) m_text += widgettext::FromQtLines(text);
    InsertAtEnd(std::move(text));
}

void EditTextMirror::InsertAtEnd(QString text) {
    if (IsBounded()) {
        if (m_pendingBreak) text.prepend(QLatin1Char('\n'));
        m_pendingBreak = text.endsWith(QLatin1Char('\n'));
        if (m_pendingBreak) text.chop(1);
        if (text.isEmpty()) return;
    }
    GuardLayout(m_edit, text);
    QTextCursor cursor(m_edit->document());
    // One edit for the break and the line: Qt then sees one block added after the last. Begun
    // before the move, which otherwise lays the last line out to remember the caret's x.
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    // A caret already at the end moves along with the insertion; only otherwise is it placed.
    const QTextCursor caret = m_edit->textCursor();
    const bool caretAtEnd = !caret.hasSelection() && caret.position() == cursor.position();
    ++m_quiet;
    cursor.insertText(text);
    cursor.endEditBlock();
    --m_quiet;
    if (!caretAtEnd || m_edit->textCursor().position() != cursor.position()) m_edit->setTextCursor(cursor);
}

bool EditTextMirror::MakeRoom(qsizetype chars, qsizetype lines) {
    QTextDocument* doc = m_edit->document();
    const qsizetype held = doc->characterCount() - 1 + (m_pendingBreak ? 1 : 0);
    const qsizetype heldLines = doc->blockCount() - 1 + (m_pendingBreak ? 1 : 0);
    const bool over = chars > m_maxChars || lines > m_maxLines;
    if (!over && held + chars <= m_maxChars && heldLines + lines <= m_maxLines) return true;
    const qsizetype keepChars =
        over ? 0 : std::max<qsizetype>(0, m_maxChars - chars - m_maxChars / kTrimShare);
    const qsizetype keepLines =
        over ? 0 : std::max<qsizetype>(0, m_maxLines - lines - m_maxLines / kTrimShare);
    int blocks = 0;
    qsizetype removed = 0;
    for (QTextBlock b = doc->firstBlock();
         b.isValid() && (held - removed > keepChars || heldLines - blocks > keepLines); b = b.next()) {
        removed += b.length();
        ++blocks;
    }
    RemoveTopBlocks(blocks);
    return !over;
}

void EditTextMirror::RemoveTopBlocks(int nBlocks) {
    QTextDocument* doc = m_edit->document();
    ++m_generation;
    if (nBlocks >= doc->blockCount()) {
        ++m_quiet;
        m_edit->setPlainText(QString());
        --m_quiet;
        m_pendingBreak = false;
        m_text.Empty();
        m_valid = true;
        return;
    }
    const QTextBlock first = doc->findBlockByNumber(nBlocks);
    if (m_valid) m_text.Delete(0, static_cast<int>(BytesOfFirstLines(m_text.view(), nBlocks)));
    QTextCursor cursor(doc);
    // In an edit block the cursor does not lay out the new first line to remember its x.
    cursor.beginEditBlock();
    cursor.setPosition(first.position(), QTextCursor::KeepAnchor);
    ++m_quiet;
    cursor.removeSelectedText();
    cursor.endEditBlock();
    --m_quiet;
}
