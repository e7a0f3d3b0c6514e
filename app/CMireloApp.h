#pragma once
#include "app/SingleInstance.h"
#include "framework/ui/CWinApp.h"
#include "framework/ui/InstanceRequest.h"

class CMireloApp : public CWinApp {
public:
    CMireloApp();
    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL OnCmdMsg(UINT nID, CCmdUI* pCmdUI) override;

    // Marks the running instance; held until the process ends.
    CSingleInstanceLock m_hMutex;

private:
    // This start's own activation tokens, passed on when another instance is running.
    ActivationTokens m_activationTokens;
    void OnAppAbout();
};
