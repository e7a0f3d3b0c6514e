#pragma once
// What the framework hands to a frame while it builds the frame's panes: the document the panes
// belong to and the view class of the template.
#include "framework/core/CObject.h"

class CDocument;
class CDocTemplate;
class CFrameWnd;
class CView;

struct CCreateContext {
    const CRuntimeClass* m_pNewViewClass{nullptr};
    CDocument* m_pCurrentDoc{nullptr};
    CDocTemplate* m_pNewDocTemplate{nullptr};
    CView* m_pLastView{nullptr};
    CFrameWnd* m_pCurrentFrame{nullptr};
};
