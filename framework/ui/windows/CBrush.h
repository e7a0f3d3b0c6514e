#pragma once
// Colours and the solid brush a pane answers its colour question with.
#include "framework/core/CObject.h"

using COLORREF = DWORD;  // 0x00BBGGRR
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return static_cast<COLORREF>(r) | static_cast<COLORREF>(g) << 8 | static_cast<COLORREF>(b) << 16;
}
constexpr BYTE GetRValue(COLORREF c) {
    return static_cast<BYTE>(c);
}
constexpr BYTE GetGValue(COLORREF c) {
    return static_cast<BYTE>(c >> 8);
}
constexpr BYTE GetBValue(COLORREF c) {
    return static_cast<BYTE>(c >> 16);
}

class CBrush;
using HBRUSH = const CBrush*;  // null: no brush

class CBrush : public CObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }
    BOOL CreateSolidBrush(COLORREF crColor) {
        m_crColor = crColor;
        m_bCreated = TRUE;
        return TRUE;
    }
    void DeleteObject() { m_bCreated = FALSE; }
    BOOL IsCreated() const { return m_bCreated; }
    COLORREF GetColor() const { return m_crColor; }
    operator HBRUSH() const { return m_bCreated ? this : nullptr; }  // NOLINT: used where a handle is

private:
    COLORREF m_crColor{0};
    BOOL m_bCreated{FALSE};
};
