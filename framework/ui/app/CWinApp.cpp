#include "framework/ui/app/CWinApp.h"

#include <QApplication>
#include <QSessionManager>
#include <QWidget>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include "framework/core/BlockingCall.h"
#include "framework/core/Dispatch.h"
#include "framework/core/StringTable.h"
#include "framework/ui/app/CCommandLineInfo.h"
#include "framework/ui/app/ExceptionHandler.h"
#include "framework/ui/app/ModalScope.h"
#include "framework/ui/app/QtTranslation.h"
#include "framework/ui/app/SessionSignals.h"
#include "framework/ui/app/StartHook.h"
#include "framework/ui/app/UiFont.h"
#include "framework/ui/dialogs/CDialog.h"
#include "framework/ui/documents/CDocTemplate.h"
#include "framework/ui/documents/CDocument.h"
#include "framework/ui/resources/FrameResources.h"
#include "framework/ui/windows/CFrameWnd.h"

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

namespace {

CWinApp* g_pApp = nullptr;

}  // namespace

CWinApp::CWinApp(const char* lpszAppName) {
    g_pApp = this;
    // The executable's base name, known before main from the C library.
    m_strExeName = program_invocation_short_name;
    m_pszExeName = m_strExeName.GetString();
    if (lpszAppName != nullptr) {
        m_strAppName = lpszAppName;
    } else if (!AfxLoadString(AFX_IDS_APP_TITLE, m_strAppName)) {
        m_strAppName = m_strExeName;
    }
    m_pszAppName = m_strAppName.GetString();
    AfxSetAppName(m_pszAppName);
}

CWinApp::~CWinApp() {
    if (m_bInWinMain) {
        // The process is ending through exit() from inside the framework: the Qt application still
        // stands, its own statics are going, and windows must not be destroyed now. The system
        // takes back everything the process holds. The pointer is volatile so that the store is
        // kept: what it holds stays reachable to the end instead of looking lost.
        using Kept = std::pair<decltype(m_templates), decltype(m_pendingDeletes)>;
        [[maybe_unused]] static Kept* volatile s_kept = nullptr;
        // NOLINTNEXTLINE(bugprone-unhandled-exception-at-new): failing here ends the process anyway
        s_kept = new Kept(std::move(m_templates), std::move(m_pendingDeletes));
    }
    m_templates.clear();
    m_pendingDeletes.clear();
    if (g_pApp == this) g_pApp = nullptr;
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::ExitInstance() {
    return m_nExitCode;
}

int CWinApp::Run() {
    m_bRunning = true;
    m_nExitCode = QApplication::exec();
    m_bRunning = false;
    FlushDeletes();
    return ExitInstance();
}

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate) {
    if (pTemplate != nullptr) m_templates.emplace_back(pTemplate);
}

CDocTemplate* CWinApp::GetFirstDocTemplate() const {
    return m_templates.empty() ? nullptr : m_templates.front().get();
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo) {
    for (int i = 1; i < m_argc; ++i) {
        const char* param = m_argv[i];
        const BOOL bFlag = param[0] == '-' && param[1] != '\0' ? TRUE : FALSE;
        rCmdInfo.ParseParam(bFlag ? param + 1 : param, bFlag, i + 1 == m_argc ? TRUE : FALSE);
    }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo) {
    switch (rCmdInfo.m_nShellCommand) {
        case CCommandLineInfo::FileNew:
            OnFileNew();
            return m_pMainWnd != nullptr ? TRUE : FALSE;
        case CCommandLineInfo::FileOpen:
            return OpenDocumentFile(rCmdInfo.m_strFileName) != nullptr ? TRUE : FALSE;
        default:
            return TRUE;
    }
}

CDocument* CWinApp::OpenDocumentFile(const char* lpszFileName) {
    CDocTemplate* pTemplate = GetFirstDocTemplate();
    return pTemplate != nullptr ? pTemplate->OpenDocumentFile(lpszFileName) : nullptr;
}

BOOL CWinApp::SaveAllModified() {
    for (const auto& pTemplate : m_templates)
        if (!pTemplate->SaveAllModified()) return FALSE;
    return TRUE;
}

void CWinApp::CloseAllDocuments(BOOL bEndSession) {
    for (const auto& pTemplate : m_templates) pTemplate->CloseAllDocuments(bEndSession);
}

void CWinApp::OnFileNew() {
    if (CDocTemplate* pTemplate = GetFirstDocTemplate()) pTemplate->OpenDocumentFile(nullptr);
}

void CWinApp::OnAppExit() {
    // As the close box: the close is answered from the event loop.
    if (m_pMainWnd != nullptr && m_pMainWnd->GetWidget() != nullptr) m_pMainWnd->GetWidget()->close();
}

BOOL CWinApp::OnCmdMsg(UINT nID, CCmdUI* pCmdUI) {
    switch (nID) {
        case ID_FILE_NEW:
            if (pCmdUI == nullptr) OnFileNew();
            return TRUE;
        case ID_APP_EXIT:
            if (pCmdUI == nullptr) OnAppExit();
            return TRUE;
        default:
            return CCmdTarget::OnCmdMsg(nID, pCmdUI);
    }
}

void CWinApp::DeleteWhenIdle(std::unique_ptr<CObject> pObject) {
    m_pendingDeletes.push_back(std::move(pObject));
    if (m_bDeletePosted || QCoreApplication::instance() == nullptr) return;
    m_bDeletePosted = true;
    // Through the application pointer: the object may be gone by the time the call runs.
    QMetaObject::invokeMethod(
        qApp,
        [] {
            if (CWinApp* app = AfxGetApp()) app->FlushDeletes();
        },
        Qt::QueuedConnection);
}

void CWinApp::FlushDeletes() {
    m_bDeletePosted = false;
    // A destructor may give up further objects.
    while (!m_pendingDeletes.empty()) {
        std::vector<std::unique_ptr<CObject>> batch;
        batch.swap(m_pendingDeletes);
        batch.clear();
    }
}

void CWinApp::EndLoop() {
    // Outside Run there is no loop to end; asking anyway would make every later modal loop
    // return at once.
    if (m_bRunning) QCoreApplication::exit(0);
}

void CWinApp::EndSession() {
    AfxGuardedDispatch([] { CDialog::EndRunningDialogs(); });
    AfxGuardedDispatch([this] { CloseAllDocuments(TRUE); });
    FlushDeletes();
    int nExitCode = 0;
    AfxGuardedDispatch([this, &nExitCode] { nExitCode = ExitInstance(); });
    std::fflush(nullptr);
    std::exit(nExitCode);
}

void CWinApp::ShutDown() {
    CloseAllDocuments(TRUE);
    FlushDeletes();
    m_templates.clear();
}

CWinApp* AfxGetApp() {
    return g_pApp;
}

CWnd* AfxGetMainWnd() {
    return g_pApp != nullptr ? g_pApp->m_pMainWnd : nullptr;
}

int AfxWinMain(int argc, char** argv) {
    QApplication application(argc, argv);
    // Qt takes its own options out of argv; the document command line sees the rest.
    CWinApp* pApp = AfxGetApp();
    if (pApp == nullptr) return EXIT_FAILURE;
    pApp->m_argc = argc;
    pApp->m_argv = argv;
    pApp->m_bInWinMain = true;
    qttranslation::LoadQtJapaneseTexts();
    uifont::UseJapaneseUiFont(application);
    AfxUseProgramIcon();  // before any window: a box may come before the frame
    AfxInstallUiExceptionHandler();
    AfxRunStartHook();

    // The session is ending: ask, and refuse when the user does; then close what is open.
    QObject::connect(&application, &QGuiApplication::commitDataRequest, [pApp](QSessionManager& manager) {
        if (!manager.allowsInteraction()) return;
        // With a box open or a blocking call waiting the question cannot be asked now: refused.
        BOOL bAgreed = FALSE;
        if (!AfxModalActive() && !AfxBlockingCallActive())
            AfxGuardedDispatch([&] { bAgreed = pApp->SaveAllModified(); });
        manager.release();
        if (!bAgreed) manager.cancel();
    });
    // A logout that comes as a signal (Wayland, systemd), a closed terminal, Ctrl+C.
    sessionsignals::Watch([] {
        if (CWinApp* app = AfxGetApp()) app->EndSession();
    });
    QObject::connect(&application, &QCoreApplication::aboutToQuit,
                     [pApp] { AfxGuardedDispatch([pApp] { pApp->CloseAllDocuments(TRUE); }); });

    int nReturnCode = 0;
    if (!pApp->InitInstance()) {
        pApp->FlushDeletes();
        nReturnCode = pApp->ExitInstance();
    } else {
        nReturnCode = pApp->Run();
    }
    // Windows that are still open go while the Qt application stands.
    pApp->ShutDown();
    pApp->m_bInWinMain = false;
    return nReturnCode;
}
