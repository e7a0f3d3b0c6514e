#pragma once
// The one place where code page 932 bytes meet Qt's Unicode (framework/ui only; includes Qt).
// Multi-line edits hold "\n" inside Qt and show "\r\n" to program code, as an edit control does.
#include <string_view>

#include <QString>

#include "framework/core/CString.h"

class QWidget;

namespace widgettext {

QString ToQt(std::string_view cp932);
CString FromQt(const QString& text);

// Multi-line forms: CR LF, a lone CR and a lone LF each become one line break.
QString ToQtLines(std::string_view cp932);
CString FromQtLines(const QString& text);

// The text a widget shows, whatever kind it is (window caption for a top-level widget).
CString Get(const QWidget* pWidget);
void Set(QWidget* pWidget, const CString& text);
bool IsMultiLine(const QWidget* pWidget);

}  // namespace widgettext
