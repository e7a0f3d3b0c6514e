/*
 * Converts between code page 932 bytes and Qt strings, and reads or writes the text of a widget on
 * top of that. The plain conversions leave line breaks alone; the Lines forms wrap them and
 * translate breaks on the way. ByteLength and IndexOfByte count bytes with one shared helper, so a
 * length and an index found from it agree. Get, GetInto and Set pick the widget's kind by testing
 * casts in order, with the window caption first.
 */
#include "framework/ui/edit/WidgetText.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QTextEdit>
#include <QWidget>
#include <algorithm>

#include "framework/core/Cp932.h"
#include "framework/ui/edit/EditWidget.h"

namespace widgettext {

QString ToQt(std::string_view cp932) {
    const std::u16string units = cp932::ToUtf16(cp932);
    return QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size()));
}

CString FromQt(const QString& text) {
    // A view on the string's own units, not a copy, so text must outlive it. The explicit length
    // keeps embedded null characters.
    const std::u16string_view units(reinterpret_cast<const char16_t*>(text.utf16()),
                                    static_cast<std::size_t>(text.size()));
    return CString(cp932::FromUtf16(units));
}

QString ToQtLines(std::string_view cp932) {
    std::string lf;
    // The result is never longer than the input, since a break becomes one byte, so this is enough
    // space. "a\r\nb\rc" turns into "a\nb\nc".
    lf.reserve(cp932.size());
    for (std::size_t i = 0; i < cp932.size(); ++i) {
        const char c = cp932[i];
        if (c == '\r') {
            lf += '\n';
            // Skips the LF of a CR LF pair, which would otherwise become a second break.
            if (i + 1 < cp932.size() && cp932[i + 1] == '\n') ++i;
        } else {  // trail bytes are 0x40 and up, so a CR or LF is always a character of its own
            lf += c;
        }
    }
    return ToQt(lf);
}

CString FromQtLines(const QString& text) {
    CString bytes = FromQt(text);
    const std::string_view lf = bytes.view();
    CString crlf;
    // Sized exactly, one extra byte for each LF, since the loop below writes through a raw pointer
    // with no bounds check: "a\nb" is 3 bytes plus 1 break, so 4.
    crlf.resize(lf.size() + static_cast<std::size_t>(std::count(lf.begin(), lf.end(), '\n')));
    char* out = crlf.data();
    for (const char c : lf) {
        if (c == '\n') *out++ = '\r';
        *out++ = c;
    }
    return crlf;
}

namespace {
// Bytes of the code point starting at text[i]; *units receives its length in UTF-16 units.
int CodePointBytes(const QString& text, qsizetype i, bool lines, int* units) {
    const char16_t c = text[i].unicode();
    *units = 1;
    if (c < 0x80) return (lines && c == u'\n') ? 2 : 1;
    // A pair is consumed as one character of one byte. Taken unit by unit, it would be counted
    // twice.
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        *units = 2;
        return 1;  // no code page 932 form: '?'
    }
    // The common ranges are answered without a conversion; what is left is converted on its own
    // and measured.
    if (c >= 0xFF61 && c <= 0xFF9F) return 1;  // half-width katakana
    return static_cast<int>(cp932::FromUtf16(std::u16string_view(&c, 1)).size());
}
}  // namespace

int ByteLength(const QString& text, bool lines) {
    int total = 0;
    for (qsizetype i = 0; i < text.size();) {
        int units = 1;
        total += CodePointBytes(text, i, lines, &units);
        i += units;
    }
    return total;
}

// Steps over whole characters until nBytes are covered. With lines, offset 3 in "a\nb" passes 'a'
// (1) and the break (3) and gives index 2. Zero or a negative offset gives 0, so callers that mean
// the end by a negative number must test for it first.
qsizetype IndexOfByte(const QString& text, int nBytes, bool lines) {
    int total = 0;
    qsizetype i = 0;
    while (i < text.size() && total < nBytes) {
        int units = 1;
        total += CodePointBytes(text, i, lines, &units);
        i += units;
    }
    return i;
}

bool IsMultiLine(const QWidget* pWidget) {
    return EditWidget::IsMultiLineEdit(pWidget) || qobject_cast<const QTextEdit*>(pWidget) != nullptr;
}

// The window test must stay first, so that a top-level widget gives its caption whatever its
// class. For an edit, For may create the adapter here, so even a read through a const pointer can
// add a child to the widget.
CString Get(const QWidget* pWidget) {
    if (pWidget == nullptr) return CString();
    if (pWidget->isWindow()) return FromQt(pWidget->windowTitle());
    if (const EditWidget* edit = EditWidget::For(pWidget)) return edit->Text();
    if (const auto* rich = qobject_cast<const QTextEdit*>(pWidget)) return FromQtLines(rich->toPlainText());
    if (const auto* button = qobject_cast<const QAbstractButton*>(pWidget)) return FromQt(button->text());
    if (const auto* label = qobject_cast<const QLabel*>(pWidget)) return FromQt(label->text());
    if (const auto* group = qobject_cast<const QGroupBox*>(pWidget)) return FromQt(group->title());
    return FromQt(pWidget->windowTitle());
}

void GetInto(const QWidget* pWidget, CString& rText) {
    // Windows are left out so that the result matches Get, where the caption wins. Null also falls
    // through to Get and empties rText.
    if (pWidget != nullptr && !pWidget->isWindow()) {
        if (const EditWidget* edit = EditWidget::For(pWidget); edit != nullptr) {
            edit->CopyTextTo(rText);
            return;
        }
    }
    rText = Get(pWidget);
}

void Set(QWidget* pWidget, const CString& text) {
    if (pWidget == nullptr) return;
    if (pWidget->isWindow()) {  // NOLINT(bugprone-branch-clone): a window's text is its caption, first
        pWidget->setWindowTitle(ToQt(text.view()));
    } else if (EditWidget* edit = EditWidget::For(pWidget)) {
        edit->SetText(text);
    } else if (auto* rich = qobject_cast<QTextEdit*>(pWidget)) {
        rich->setPlainText(ToQtLines(text.view()));
    } else if (auto* button = qobject_cast<QAbstractButton*>(pWidget)) {
        button->setText(ToQt(text.view()));
    } else if (auto* label = qobject_cast<QLabel*>(pWidget)) {
        // Without this, QLabel guesses the format and would show a text such as "<b>x</b>" as bold
        // markup.
        label->setTextFormat(Qt::PlainText);
        label->setText(ToQt(text.view()));
    } else if (auto* group = qobject_cast<QGroupBox*>(pWidget)) {
        group->setTitle(ToQt(text.view()));
    } else {
        pWidget->setWindowTitle(ToQt(text.view()));
    }
}

}  // namespace widgettext
