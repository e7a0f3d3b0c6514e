#pragma once
// A static splitter: a fixed grid of panes made by CreateView. With one column (the only form this
// program uses) the rows stack vertically: row 0 keeps the height it was given, the last row takes
// whatever remains, and the user can drag the bars between them.
#include <memory>
#include <vector>

#include "framework/ui/windows/CWnd.h"

struct CCreateContext;

class CSplitterWnd : public CWnd {
    DECLARE_DYNAMIC(CSplitterWnd)
public:
    CSplitterWnd();
    ~CSplitterWnd() override;

    // Inside a frame the splitter becomes the frame's client window.
    BOOL CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle = WS_CHILD | WS_VISIBLE,
                      UINT nID = AFX_IDW_PANE_FIRST);
    // Makes a pane of pViewClass (a CView) with the creation context; sizeInit.cy is the row's
    // initial height. The splitter owns the pane object.
    virtual BOOL CreateView(int row, int col, const CRuntimeClass* pViewClass, CSize sizeInit,
                            CCreateContext* pContext);

    CWnd* GetPane(int row, int col) const;
    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nCols; }
    UINT IdFromRowCol(int row, int col) const;

    // Makes the next (or previous) pane the frame's active view, wrapping around.
    virtual void ActivateNext(BOOL bPrev = FALSE);
    BOOL CanActivateNext(BOOL bPrev = FALSE) const;

protected:
    void OnDestroy() override;

private:
    void ApplyInitialSizes(int extent);
    int m_nRows{0};
    int m_nCols{0};
    std::vector<std::unique_ptr<CWnd>> m_panes;  // row-major
    std::vector<int> m_initialHeights;
    bool m_bSized{false};
};
