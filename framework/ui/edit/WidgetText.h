#pragma once
// The one place where code page 932 bytes meet Qt's Unicode (framework/ui only; includes Qt).
// Multi-line edits hold "\n" inside Qt and show "\r\n" to program code, as an edit control does.
#include <QString>
#include <string_view>

#include "framework/core/CString.h"

class QWidget;

namespace widgettext {

QString ToQt(std::string_view cp932);
CString FromQt(const QString& text);

// Multi-line forms: CR LF, a lone CR and a lone LF each become one line break.
QString ToQtLines(std::string_view cp932);
CString FromQtLines(const QString& text);

// Code page 932 bytes of a text (a character without a form counts as its '?'); with lines, a
// line break counts as CR LF.
int ByteLength(const QString& text, bool lines = false);
// The index in text at byte offset nBytes of its code page 932 form; an offset inside a
// double-byte character falls after it, and one at or past the end gives text.size().
qsizetype IndexOfByte(const QString& text, int nBytes, bool lines = false);

// The text a widget shows, whatever kind it is (window caption for a top-level widget).
CString Get(const QWidget* pWidget);
// The same into rText, reusing its buffer: reading a long log box after every line must not
// allocate (and fault in) a fresh copy each time.
void GetInto(const QWidget* pWidget, CString& rText);
void Set(QWidget* pWidget, const CString& text);
bool IsMultiLine(const QWidget* pWidget);

}  // namespace widgettext
