#pragma once
#include "app/CMireloDoc.h"
#include "app/SingleInstance.h"
#include "framework/ui/app/CWinApp.h"
#include "framework/ui/desktop/InstanceRequest.h"

class CMireloApp : public CWinApp {
public:
    CMireloApp();
    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL OnCmdMsg(UINT nID, CCmdUI* pCmdUI) override;

    // Marks the running instance; held until the process ends.
    CSingleInstanceLock m_hMutex;

    // What the driver of every document made for this application takes from it: the servers'
    // port base (a server listens at base + channel) and the driver's two steps. Only tests change
    // them, on an application object of their own.
    UINT m_nPortBase{700};
    CMireloDoc::DriverSteps m_driverSteps;

private:
    // This start's own activation tokens, passed on when another instance is running.
    ActivationTokens m_activationTokens;
    void OnAppAbout();
};
