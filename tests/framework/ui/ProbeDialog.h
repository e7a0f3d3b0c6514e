/*
 * Ties the dialog's controls to plain members and logs handler calls in order, so a test can check
 * both. DoDataExchange binds ids to members, while the accessors reach the Qt widgets behind those
 * ids. onOK and cancelEnds let a test step into the closing.
 */
#pragma once
// A dialog on template 130 that records what the framework calls.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <functional>
#include <string>
#include <vector>

#include "framework/ui/dialogs/CButton.h"
#include "framework/ui/dialogs/CDataExchange.h"
#include "framework/ui/dialogs/CDialog.h"
#include "framework/ui/edit/CEdit.h"
#include "res/Resource.h"

class ProbeDialog : public CDialog {
public:
    ProbeDialog() : CDialog(IDD_PARTNER_SEARCH) {}

    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Control(pDX, IDOK, m_btnSearch);
        DDX_Control(pDX, IDC_SYS_LOG, m_editSysLog);
        DDX_Text(pDX, IDC_CHANNEL_NO, m_nChannelNo);
        // Each DDV check directly follows the DDX_Text of its field, so it judges the value just
        // transferred: 99 passes, 100 does not.
        DDV_MinMaxInt(pDX, m_nChannelNo, 0, 99);
        DDX_Text(pDX, IDC_HANDLE_NAME, m_strHandleName);
        DDV_MaxChars(pDX, m_strHandleName, 50);
        DDX_Text(pDX, IDC_SERVER_ADDR, m_strServerAddr);
        DDV_MaxChars(pDX, m_strServerAddr, 255);
        DDX_Text(pDX, IDC_SYS_LOG, m_strSysLog);
    }
    void OnOK() override {
        calls.emplace_back("OnOK");
        // Runs before the base handler, so the hook acts before CDialog handles the OK.
        if (onOK) onOK();
        CDialog::OnOK();
    }
    void OnCancel() override {
        calls.emplace_back("OnCancel");
        // With cancelEnds false, the cancel is recorded but not passed to the base class.
        if (cancelEnds) CDialog::OnCancel();
    }
    void OnDestroy() override {
        calls.emplace_back(GetWidget() != nullptr ? "OnDestroy(window alive)" : "OnDestroy(no window)");
    }

    template <class W>
    W* Control(int id) const {
        CWnd* item = GetDlgItem(id);
        // Null both when the id has no item and when its widget is not a W.
        return item != nullptr ? qobject_cast<W*>(item->GetWidget()) : nullptr;
    }
    QLineEdit* Handle() const { return Control<QLineEdit>(IDC_HANDLE_NAME); }
    QLineEdit* Channel() const { return Control<QLineEdit>(IDC_CHANNEL_NO); }
    QLineEdit* Server() const { return Control<QLineEdit>(IDC_SERVER_ADDR); }
    QPlainTextEdit* SysLog() const { return Control<QPlainTextEdit>(IDC_SYS_LOG); }
    QPushButton* Button(int id) const { return Control<QPushButton>(id); }

    std::vector<std::string> calls;
    std::function<void()> onOK;
    bool cancelEnds{true};
    CButton m_btnSearch;
    CEdit m_editSysLog;
    int m_nChannelNo{0};
    CString m_strHandleName;
    CString m_strServerAddr;
    CString m_strSysLog;
};
