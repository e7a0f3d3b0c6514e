#pragma once
// The application object: exactly one exists for the life of the process (a static of the
// program). AfxWinMain makes the Qt application, then InitInstance; TRUE runs the event loop,
// FALSE skips it; ExitInstance's result is the exit status either way.
#include <memory>
#include <vector>

#include "framework/core/CString.h"
#include "framework/ui/app/AfxApp.h"  // AfxGetAppName: the application sets it to m_pszAppName
#include "framework/ui/windows/CCmdTarget.h"

class CCommandLineInfo;
class CDocTemplate;
class CDocument;
class CWnd;

class CWinApp : public CCmdTarget {
    DECLARE_DYNAMIC(CWinApp)
public:
    // Null name: string 57344, else the executable's base name.
    explicit CWinApp(const char* lpszAppName = nullptr);
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    // The event loop; returns when the main window has closed.
    virtual int Run();

    // The application owns its templates.
    void AddDocTemplate(CDocTemplate* pTemplate);
    CDocTemplate* GetFirstDocTemplate() const;
    void ParseCommandLine(CCommandLineInfo& rCmdInfo);
    // FALSE when the start failed (the document could not be made or opened).
    BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);
    virtual CDocument* OpenDocumentFile(const char* lpszFileName);
    BOOL SaveAllModified();
    void CloseAllDocuments(BOOL bEndSession);

    // ID_FILE_NEW: SaveModified, then OnNewDocument on the same document after the first.
    void OnFileNew();
    // ID_APP_EXIT: closes the main window as its close box does.
    void OnAppExit();
    BOOL OnCmdMsg(UINT nID, CCmdUI* pCmdUI) override;

    // Kept so that start-up reads as written; neither has an effect here.
    BOOL Enable3dControlsStatic() { return TRUE; }
    void LoadStdProfileSettings(UINT /*nMaxMRU*/ = 4) {}

    // Framework use: a window or document given up while one of its own handlers may still be on
    // the stack; deleted once control is back in the event loop (and before ExitInstance).
    void DeleteWhenIdle(std::unique_ptr<CObject> pObject);
    void FlushDeletes();
    // Framework use: the main window closed; end the loop.
    void EndLoop();
    // Framework use: the desktop session ends (a logout, a closed terminal, Ctrl+C), with nothing
    // asked: running dialogs end as their windows go, then as WM_ENDSESSION, DeleteContents, the
    // document deleted, ExitInstance; the process ends with ExitInstance's result. Never returns:
    // it may run inside any loop, over handlers that must not resume.
    [[noreturn]] void EndSession();
    // Framework use, at the end of AfxWinMain: closes what is still open while Qt still stands.
    void ShutDown();

    const char* m_pszAppName{nullptr};
    const char* m_pszExeName{nullptr};
    CWnd* m_pMainWnd{nullptr};  // not owned: the template owns its frame
    int m_argc{0};
    char** m_argv{nullptr};

private:
    friend int AfxWinMain(int argc, char** argv);
    CString m_strAppName;
    CString m_strExeName;
    std::vector<std::unique_ptr<CDocTemplate>> m_templates;
    std::vector<std::unique_ptr<CObject>> m_pendingDeletes;
    bool m_bDeletePosted{false};
    int m_nExitCode{0};
    // Set while AfxWinMain runs: an exit() from inside it must not tear windows down.
    bool m_bInWinMain{false};
    bool m_bRunning{false};
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();

// The process's entry into the framework; main returns its result.
int AfxWinMain(int argc, char** argv);
