#pragma once
#include "framework/ui/dialogs/CDialog.h"

// The version-information box (dialog 100); OK, Esc and the close box end it.
class CVersionInfoDlg : public CDialog {
public:
    CVersionInfoDlg();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
