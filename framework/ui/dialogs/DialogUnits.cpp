/*
 * Turns template coordinates into pixels: DialogFont builds the font, BaseUnitsOf measures it, and
 * MapDialogRect scales positions and sizes by that measure.
 */
#include "framework/ui/dialogs/DialogUnits.h"

#include <QFontMetrics>
#include <QString>
#include <QStringList>

namespace {
// Rounds half away from zero, as the platform's MulDiv does for positive numbers.
int MulDiv(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}
}  // namespace

QFont DialogFont(const char* familyUtf8, int pointSize) {
    QFont font;
    font.setFamilies({QString::fromUtf8(familyUtf8), QStringLiteral("Noto Sans CJK JP")});
    font.setPointSize(pointSize);
    return font;
}

DialogBaseUnits BaseUnitsOf(const QFont& font) {
    const QFontMetrics metrics(font);
    const int width =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Halves with rounding up: 390 pixels for the 52 letters give 15 per pair, then (15 + 1) / 2 =
    // 8.
    return {(width / 26 + 1) / 2, metrics.height()};
}

QRect MapDialogRect(const DialogBaseUnits& units, int x, int y, int cx, int cy) {
    // With units.x = 7, an x of 10 becomes 17.5 and rounds to 18.
    return {MulDiv(x, units.x, 4), MulDiv(y, units.y, 8), MulDiv(cx, units.x, 4), MulDiv(cy, units.y, 8)};
}
