#include "FrameworkFakes.h"

#include <QWidget>

#include "framework/core/CArchive.h"
#include "framework/core/Exceptions.h"
#include "framework/ui/windows/CCreateContext.h"

namespace fakes {

std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

Handlers& Handling() {
    static Handlers handlers;
    return handlers;
}

Script& Scripted() {
    static Script script;
    return script;
}

void Reset() {
    Log().clear();
    Handling() = Handlers{};
    Scripted() = Script{};
}

namespace {
// Hands out one answer per call. With {FALSE} queued, the first call gets FALSE and the following
// ones TRUE.
BOOL Next(std::deque<BOOL>& answers) {
    if (answers.empty()) return TRUE;
    const BOOL answer = answers.front();
    answers.pop_front();
    return answer;
}

// Handles nID when it is in ids: carries it out (logs who did) or leaves the item enabled.
BOOL Handle(const std::set<UINT>& ids, UINT nID, CCmdUI* pCmdUI, const char* who) {
    if (ids.count(nID) == 0) return FALSE;
    // A null pCmdUI means the command is carried out. With one, only the item's state is asked
    // for, and that must leave no trace in the log.
    if (pCmdUI == nullptr) Log().push_back(std::string(who) + " " + std::to_string(nID));
    return TRUE;
}
}  // namespace

IMPLEMENT_DYNCREATE(RecDoc, CDocument)

RecDoc::~RecDoc() {
    Log().push_back("~doc");
}

BOOL RecDoc::OnNewDocument() {
    Log().push_back("OnNewDocument " + std::string(GetTitle()));
    // The base runs before the scripted answer is taken, so DeleteContents is logged even when the
    // answer is a refusal.
    if (!CDocument::OnNewDocument()) return FALSE;
    return Next(Scripted().newDocument);
}

void RecDoc::DeleteContents() {
    Log().push_back("DeleteContents");
}

BOOL RecDoc::SaveModified() {
    Log().push_back("SaveModified");
    return Next(Scripted().saveModified);
}

void RecDoc::Serialize(CArchive& ar) {
    Log().push_back(ar.IsLoading() ? "Serialize load" : "Serialize store");
}

BOOL RecDoc::OnCmdMsg(UINT nID, CCmdUI* pCmdUI) {
    return Handle(Handling().doc, nID, pCmdUI, "doc") || CDocument::OnCmdMsg(nID, pCmdUI);
}

IMPLEMENT_DYNCREATE(RecView, CView)

BOOL RecView::OnCmdMsg(UINT nID, CCmdUI* pCmdUI) {
    // These two commands throw only when carried out; a state query gets TRUE, as for any handled
    // command.
    if (nID == kThrowFileCmd && pCmdUI == nullptr) AfxThrowFileException(CFileException::generic, 32);
    if (nID == kThrowUserCmd && pCmdUI == nullptr) AfxThrowUserException();
    if (nID == kThrowFileCmd || nID == kThrowUserCmd) return TRUE;
    // The pane in row 0 has AFX_IDW_PANE_FIRST as its ID, so a different ID means the lower one.
    const bool lower = GetDlgCtrlID() != AFX_IDW_PANE_FIRST;
    if (Handle(lower ? Handling().pane : Handling().otherPane, nID, pCmdUI, lower ? "pane" : "other pane"))
        return TRUE;
    return CView::OnCmdMsg(nID, pCmdUI);
}

void RecView::OnInitialUpdate() {
    Log().push_back("view OnInitialUpdate");
}

void RecView::OnDestroy() {
    Log().push_back("view OnDestroy");
    CView::OnDestroy();
}

IMPLEMENT_DYNCREATE(RecFrame, CFrameWnd)

BOOL RecFrame::OnCreateClient(LPCREATESTRUCT /*lpcs*/, CCreateContext* pContext) {
    Log().push_back("OnCreateClient");
    if (Scripted().failCreateClient) return FALSE;
    if (!m_wndSplitter.CreateStatic(this, 2, 1)) return FALSE;
    if (!m_wndSplitter.CreateView(0, 0, pContext->m_pNewViewClass, CSize{100, kTopHeight}, pContext))
        return FALSE;
    if (!m_wndSplitter.CreateView(1, 0, RUNTIME_CLASS(RecView), CSize{0, 0}, pContext)) return FALSE;
    SetActiveView(static_cast<CView*>(m_wndSplitter.GetPane(1, 0)), TRUE);
    return TRUE;
}

BOOL RecFrame::OnFrameCmdMsg(UINT nID, CCmdUI* pCmdUI) {
    return Handle(Handling().frame, nID, pCmdUI, "frame") || CFrameWnd::OnFrameCmdMsg(nID, pCmdUI);
}

void RecFrame::OnDestroy() {
    // Asked before the base destroys the window. A plain "frame OnDestroy" entry thus proves that
    // the frame was already hidden.
    Log().push_back(std::string("frame OnDestroy") + (GetWidget()->isVisible() ? " (visible)" : ""));
    CFrameWnd::OnDestroy();
}

int RecApp::ExitInstance() {
    Log().push_back("ExitInstance");
    return CWinApp::ExitInstance();
}

BOOL RecApp::OnCmdMsg(UINT nID, CCmdUI* pCmdUI) {
    return Handle(Handling().app, nID, pCmdUI, "app") || CWinApp::OnCmdMsg(nID, pCmdUI);
}

}  // namespace fakes
