#include "framework/ui/app/UiFont.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

namespace uifont {

// Nearly every text the program shows is code page 932, and the one font covers nearly all of it,
// so a widget rarely needs a search for fallback fonts (most of the first window's start-up time
// when the default family lacks Japanese). Font merging stays on: the few characters the font
// lacks (≒ among them) come from fontconfig's fallbacks, looked up only when one is drawn.
void UseJapaneseUiFont(QApplication& application) {
    const QString family = QString::fromUtf8(kFamily);
    if (!QFontDatabase::hasFamily(family)) return;
    for (const char* name : {"ＭＳ Ｐゴシック", "ＭＳ ゴシック", "MS PGothic", "MS Gothic", "MS UI Gothic"})
        QFont::insertSubstitution(QString::fromUtf8(name), family);
    QFont font = QApplication::font();
    font.setFamily(family);
    application.setFont(font);
}

}  // namespace uifont
