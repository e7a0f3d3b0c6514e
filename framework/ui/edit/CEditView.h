#pragma once
// A pane that is an edit control: a multi-line edit (ES_MULTILINE) or a single-line one. It
// carries the control's own commands (cut, copy, paste, undo) and its typed characters (OnChar).
//
// Lengths and positions that program code sees are bytes of code page 932, as GetWindowText gives
// them (a line break is CR LF, two bytes). The text limit counts what the widget holds: UTF-16
// units, a line break counting as one.
#include "framework/ui/windows/CBrush.h"
#include "framework/ui/windows/CView.h"

class CDC;
class EditViewFilter;

class CEditView : public CView {
    DECLARE_DYNCREATE(CEditView)
public:
    static constexpr int kMaxChars = 1048575;

    CEditView();
    ~CEditView() override;

    // Default: multi-line, both scroll bars, scrolling sideways instead of wrapping.
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnDraw(CDC* pDC) override;

    // Hides CWnd's: for the multi-line form this costs no conversion after appends at the end.
    int GetWindowTextLength() const;
    // Byte positions; a start of -1 only removes the selection. A position at or past the end is
    // the end. The caret goes to nEndChar; unless bNoScroll it is scrolled into view.
    void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
    // Replaces the selection (or inserts at the caret). What would pass the text limit is cut off
    // at a whole character: when the pane is full nothing is added (a log pane, below, makes room
    // at its top instead). Scrolls the caret into view.
    void ReplaceSel(const char* lpszNewText, BOOL bCanUndo = FALSE);
    // EM_SCROLLCARET.
    void ScrollCaret();
    // Makes a multi-line pane a log: an append at the end that would pass the text limit or
    // nMaxLines line breaks removes whole lines from the top instead (a text over a bound on its
    // own shows its last part), and a burst of appends in one pass of the event loop is painted
    // once. Before or after the widget exists.
    void KeepNewestLines(int nMaxLines);
    DWORD GetStyle() const { return m_dwStyle; }

    BOOL CanUndo() const;
    BOOL HasSelection() const;
    BOOL IsReadOnly() const { return (m_dwStyle & ES_READONLY) != 0; }
    // The edit control's own operations; a read-only pane only copies.
    void Undo();
    void Cut();
    void Copy();
    void Paste();

    // ID_EDIT_UNDO, _CUT, _COPY, _PASTE for this pane; the rest go to CView.
    BOOL OnCmdMsg(UINT nID, CCmdUI* pCmdUI) override;

    // The reflected colour question, asked once when the widget has been made: the colours set on
    // pDC and the brush's colour (the background) become the widget's palette for its life.
    // Base: null, the widget keeps the style's colours.
    virtual HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);

    // A typed character (WM_CHAR) as the pane would receive it; tests call it directly.
    // nChar: 13 for Enter, else the character (a double-byte one as lead * 256 + trail).
    virtual void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    // Delivers a character as if it had been typed without a key event: OnChar, then the standard
    // processing if OnChar asks for it (Default).
    void SendChar(UINT nChar, UINT nRepCnt = 1, UINT nFlags = 0);

protected:
    QWidget* CreateViewWidget(const CREATESTRUCT& cs, QWidget* pParent) override;
    // The current message's standard processing: the widget handles the key event itself.
    void Default();
    // Asks for the user's attention (urgency hint) when the pane's window is not the active one.
    void AlertIfInactive() const;
    // The same for a line that arrived, and a desktop notification with the line as its text.
    void AlertIfInactive(const char* lpszLine) const;

private:
    friend class EditViewFilter;
    DWORD m_dwStyle{0};
    bool m_bDefault{false};
    int m_nKeepLines{0};
    EditViewFilter* m_pFilter{nullptr};  // a child of the widget
};
