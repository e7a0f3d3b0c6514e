/*
 * Builds the chat window: the splitter panes are made in OnCreateClient first, then OnCreate adds
 * toolbar and status bar.
 */
#pragma once
#include "framework/ui/windows/CControlBar.h"
#include "framework/ui/windows/CFrameWnd.h"
#include "framework/ui/windows/CSplitterWnd.h"

class CMainFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)
public:
    CMainFrame();
    ~CMainFrame() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;
    /* Removes the window property OnCreate set, before the base class handles destruction. */
    void OnDestroy() override;

public:
    CSplitterWnd m_wndSplitter;
    CStatusBar m_wndStatusBar;
    CToolBar m_wndToolBar;
};
