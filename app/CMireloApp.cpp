#include "app/CMireloApp.h"

#include <cstdio>

#include "app/CMireloDoc.h"
#include "framework/ui/app/CCommandLineInfo.h"
#include "framework/ui/desktop/InstanceChannel.h"
#include "framework/ui/desktop/WindowActivation.h"
#include "framework/ui/dialogs/AfxMessageBox.h"
#include "framework/ui/documents/CDocTemplate.h"
#include "net/AfxSocket.h"
#include "res/Resource.h"
#include "ui/CMainFrame.h"
#include "ui/CMireloView.h"
#include "ui/CVersionInfoDlg.h"

// The application object is made before the toolkit, which takes these variables for itself.
CMireloApp::CMireloApp() : m_activationTokens(ActivationTokens::FromEnvironment()) {}

BOOL CMireloApp::InitInstance() {
    switch (m_hMutex.Acquire(m_pszAppName)) {
        case CSingleInstanceLock::Result::HeldElsewhere:
            // Another instance runs. It raises the window that carries our marker (restored if
            // minimised) and the popup over it; we end without a message, whether or not it did.
            if (AfxAskRunningInstanceToRaise(m_pszAppName, m_activationTokens) != InstanceAnswer::Raised)
                AfxEndStartupNotification(m_activationTokens);
            return FALSE;
        case CSingleInstanceLock::Result::Acquired:
            AfxListenForSecondStarts(m_pszAppName);
            break;
        case CSingleInstanceLock::Result::Unavailable:
            // No safe place for the lock: run unguarded rather than not at all, and say why.
            std::fprintf(stderr, "%s: %s; starting without the single-instance guard\n", m_pszAppName,
                         m_hMutex.Problem().GetString());
            break;
    }

    if (!AfxSocketInit()) {
        AfxMessageBox(IDS_SOCKETS_INIT_FAILED);
        return FALSE;
    }

    Enable3dControlsStatic();
    LoadStdProfileSettings(4);

    AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CMireloDoc), RUNTIME_CLASS(CMainFrame),
                                          RUNTIME_CLASS(CMireloView)));

    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    if (!ProcessShellCommand(cmdInfo)) return FALSE;
    return TRUE;
}

int CMireloApp::ExitInstance() {
    return CWinApp::ExitInstance();
}

BOOL CMireloApp::OnCmdMsg(UINT nID, CCmdUI* pCmdUI) {
    if (nID == ID_APP_ABOUT) {
        if (pCmdUI == nullptr) OnAppAbout();
        return TRUE;
    }
    return CWinApp::OnCmdMsg(nID, pCmdUI);
}

void CMireloApp::OnAppAbout() {
    CVersionInfoDlg aboutDlg;
    aboutDlg.DoModal();
}
