#include "framework/ui/edit/CEdit.h"

#include "framework/ui/edit/EditWidget.h"

IMPLEMENT_DYNAMIC(CEdit, CWnd)

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL bNoScroll) {
    if (m_pEdit != nullptr) m_pEdit->SetSel(nStartChar, nEndChar, bNoScroll != FALSE);
}

void CEdit::GetSel(int& nStartChar, int& nEndChar) const {
    nStartChar = nEndChar = 0;
    if (m_pEdit != nullptr) m_pEdit->GetSel(nStartChar, nEndChar);
}

void CEdit::ReplaceSel(const char* lpszNewText, BOOL bCanUndo) {
    if (m_pEdit != nullptr) m_pEdit->ReplaceSel(lpszNewText != nullptr ? lpszNewText : "", bCanUndo != FALSE);
}

void CEdit::ScrollCaret() {
    if (m_pEdit != nullptr) m_pEdit->ScrollCaret();
}

void CEdit::KeepNewestLines(int nMaxChars, int nMaxLines) {
    if (m_pEdit != nullptr) m_pEdit->KeepNewestLines(nMaxChars, nMaxLines);
}

BOOL CEdit::SetReadOnly(BOOL bReadOnly) {
    if (m_pEdit == nullptr) return FALSE;
    m_pEdit->SetReadOnly(bReadOnly != FALSE);
    return TRUE;
}
