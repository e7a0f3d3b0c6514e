#pragma once
#include "framework/ui/edit/CEditView.h"

class CChatDocument;

// The input line: Enter sends what was typed and empties the pane.
class CSendView : public CEditView {
    DECLARE_DYNCREATE(CSendView)
public:
    CSendView();
    ~CSendView() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnDraw(CDC* pDC) override;
    // Every new chat (the first and each after File > Change) starts with the input line active,
    // whichever pane the user was in before.
    void OnInitialUpdate() override;
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) override;

    CChatDocument* GetDocument() const;
};
