#pragma once
// What a pane's colour answer and its drawing hook are given. The framework applies the text and
// background colours set here (and the brush returned) to the pane's widget.
#include "framework/ui/windows/CBrush.h"

class CDC {
public:
    COLORREF SetTextColor(COLORREF crColor) {
        const COLORREF old = m_crText;
        m_crText = crColor;
        m_bTextSet = TRUE;
        return old;
    }
    COLORREF SetBkColor(COLORREF crColor) {
        const COLORREF old = m_crBk;
        m_crBk = crColor;
        m_bBkSet = TRUE;
        return old;
    }
    COLORREF GetTextColor() const { return m_crText; }
    COLORREF GetBkColor() const { return m_crBk; }
    BOOL IsTextColorSet() const { return m_bTextSet; }
    BOOL IsBkColorSet() const { return m_bBkSet; }

private:
    COLORREF m_crText{RGB(0, 0, 0)};
    COLORREF m_crBk{RGB(255, 255, 255)};
    BOOL m_bTextSet{FALSE};
    BOOL m_bBkSet{FALSE};
};

// Control-colour kinds of the reflected colour question.
constexpr UINT CTLCOLOR_EDIT = 1, CTLCOLOR_STATIC = 6;
