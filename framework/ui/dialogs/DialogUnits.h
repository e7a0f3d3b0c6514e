#pragma once
// Dialog units: a quarter of the dialog font's average character width across, an eighth of its
// height down (framework/ui only; includes Qt).
#include <QFont>
#include <QRect>

struct DialogBaseUnits {
    int x{0};
    int y{0};
};

// The template's font; a family this machine lacks falls back to the Japanese UI font.
QFont DialogFont(const char* familyUtf8, int pointSize);
DialogBaseUnits BaseUnitsOf(const QFont& font);
QRect MapDialogRect(const DialogBaseUnits& units, int x, int y, int cx, int cy);
