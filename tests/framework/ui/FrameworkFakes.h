#pragma once
// A document, frame and pane that write down what the framework does to them, and an application
// object that answers commands of its own.
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "framework/ui/app/CWinApp.h"
#include "framework/ui/documents/CDocument.h"
#include "framework/ui/windows/CFrameWnd.h"
#include "framework/ui/windows/CSplitterWnd.h"
#include "framework/ui/windows/CView.h"

namespace fakes {

std::vector<std::string>& Log();

// Who handles which command; reset by every test.
struct Handlers {
    std::set<UINT> pane;  // the pane in row 1 (the active one at start)
    std::set<UINT> otherPane;
    std::set<UINT> doc;
    std::set<UINT> frame;
    std::set<UINT> app;
};
Handlers& Handling();

struct Script {
    std::deque<BOOL> newDocument;   // answers of OnNewDocument, TRUE when empty
    std::deque<BOOL> saveModified;  // answers of SaveModified, TRUE when empty
    bool failCreateClient{false};
};
Script& Scripted();
void Reset();

class RecDoc : public CDocument {
    DECLARE_DYNCREATE(RecDoc)
public:
    ~RecDoc() override;
    BOOL OnNewDocument() override;
    void DeleteContents() override;
    BOOL SaveModified() override;
    void Serialize(CArchive& ar) override;
    BOOL OnCmdMsg(UINT nID, CCmdUI* pCmdUI) override;
};

class RecView : public CView {
    DECLARE_DYNCREATE(RecView)
public:
    BOOL OnCmdMsg(UINT nID, CCmdUI* pCmdUI) override;
    void OnInitialUpdate() override;

protected:
    void OnDestroy() override;
};

class RecFrame : public CFrameWnd {
    DECLARE_DYNCREATE(RecFrame)
public:
    static constexpr int kTopHeight = 120;
    CSplitterWnd m_wndSplitter;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    BOOL OnFrameCmdMsg(UINT nID, CCmdUI* pCmdUI) override;
    void OnDestroy() override;
};

class RecApp : public CWinApp {
public:
    RecApp() : CWinApp("fake") {}
    int ExitInstance() override;
    BOOL OnCmdMsg(UINT nID, CCmdUI* pCmdUI) override;
};

// Commands a pane's handler throws from.
constexpr UINT kThrowFileCmd = 40001;
constexpr UINT kThrowUserCmd = 40002;

}  // namespace fakes
