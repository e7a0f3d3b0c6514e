#pragma once
// A pane of a frame that shows a document. The view is in its document's view list from Create
// until its window is destroyed.
#include "framework/ui/windows/CWnd.h"

class CDC;
class CDocument;
class CFrameWnd;
struct CCreateContext;

class CView : public CWnd {
    DECLARE_DYNAMIC(CView)
public:
    CView();
    ~CView() override;

    // Runs PreCreateWindow (which may replace cs.style as a whole), makes the widget through
    // CreateViewWidget as a child of pParentWnd, joins pContext's document and frame, then OnCreate.
    virtual BOOL Create(DWORD dwStyle, const CRect& rect, CWnd* pParentWnd, UINT nID,
                        CCreateContext* pContext);

    CDocument* GetDocument() const { return m_pDocument; }
    CFrameWnd* GetParentFrame() const { return m_pFrame; }
    UINT GetDlgCtrlID() const { return m_nID; }

    virtual void OnDraw(CDC* pDC);
    // Once, after the frame and all its panes exist and before the frame is first shown.
    virtual void OnInitialUpdate();
    // The base focuses the view when it becomes the active one.
    virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);

    // ID_NEXT_PANE / ID_PREV_PANE: the splitter that holds the view makes another pane active.
    BOOL OnCmdMsg(UINT nID, CCmdUI* pCmdUI) override;

protected:
    // Makes the view's widget; the base makes a plain widget. cs holds the style after
    // PreCreateWindow and the initial geometry; pParent may be null.
    virtual QWidget* CreateViewWidget(const CREATESTRUCT& cs, QWidget* pParent);
    // Leaves the document's view list.
    void OnDestroy() override;

private:
    friend class CDocument;
    CDocument* m_pDocument{nullptr};
    CFrameWnd* m_pFrame{nullptr};
    UINT m_nID{0};
};
