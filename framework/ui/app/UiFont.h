#pragma once
// The application's font: one Japanese UI font for every widget.
#include <QStringList>

class QApplication;

namespace uifont {

// The forced family; the dialogs' platform font names are substituted by it.
inline constexpr const char* kFamily = "Noto Sans CJK JP";

// Sets the font when it is installed; otherwise fontconfig's usual choice stands. Characters the
// font lacks are drawn by another installed font.
void UseJapaneseUiFont(QApplication& application);

}  // namespace uifont
