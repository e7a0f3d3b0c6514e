#pragma once
#include "framework/ui/CEditView.h"

class CMireloDoc;

// The input line: Enter sends what was typed and empties the pane.
class CSendView : public CEditView {
    DECLARE_DYNCREATE(CSendView)
public:
    CSendView();
    ~CSendView() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnDraw(CDC* pDC) override;
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) override;

    CMireloDoc* GetDocument() const;
};
