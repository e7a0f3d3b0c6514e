#pragma once
#include "framework/ui/edit/CEditView.h"
#include "framework/ui/windows/CBrush.h"

class CChatDocument;

// The chat log: read-only, black on white, long lines wrap at the pane's width.
class CMireloView : public CEditView {
    DECLARE_DYNCREATE(CMireloView)
public:
    // Lines the log keeps besides its character limit: Qt spends hundreds of bytes on a line
    // whatever its length, and a flood of empty lines must not cost more than a full log.
    static constexpr int kMaxLines = 65536;

    CMireloView();
    ~CMireloView() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnDraw(CDC* pDC) override;
    HBRUSH CtlColor(CDC* pDC, UINT nCtlColor) override;

    // Appends the text and one line break at the end of the log; a selection is given up.
    void AppendLine(const char* lpszText);

    CChatDocument* GetDocument() const;

    CBrush m_brBackground;  // white, for the view's whole life
};
