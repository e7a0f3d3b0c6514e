#pragma once
// An edit control bound with DDX_Control. Positions and limits are code page 932 byte counts, as
// the program computes them; line breaks of a multi-line edit count as CR LF.
#include "framework/ui/windows/CWnd.h"

class CEdit : public CWnd {
    DECLARE_DYNAMIC(CEdit)
public:
    // Selects [nStartChar, nEndChar); a position at or past the end means the end; nStartChar -1
    // removes the selection; (0, -1) selects all.
    void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
    void GetSel(int& nStartChar, int& nEndChar) const;
    // Replaces the selection (or inserts at the caret) and leaves the caret after the new text.
    void ReplaceSel(const char* lpszNewText, BOOL bCanUndo = FALSE);
    void ScrollCaret();  // EM_SCROLLCARET
    // Makes a multi-line edit a log box: an append at the end that would pass nMaxChars
    // characters or nMaxLines line breaks removes whole lines from the top instead, a text over a
    // bound on its own shows its last part, and the caret is scrolled into view once per pass of
    // the event loop. The bound control must exist.
    void KeepNewestLines(int nMaxChars, int nMaxLines);

    BOOL SetReadOnly(BOOL bReadOnly = TRUE);
};
