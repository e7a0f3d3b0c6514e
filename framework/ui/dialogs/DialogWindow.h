#pragma once
// The Qt window of a CDialog (framework/ui only). Nothing ends it behind the dialog's back: Esc
// and the close box go to OnCancel, Enter to the default button's command, and the window closes
// only through EndDialog.
#include <QDialog>

class CDialog;

class DialogWindow : public QDialog {
public:
    DialogWindow(QWidget* owner, CDialog* pDialog);

    void reject() override;
    void accept() override;
    // A button or key asked for command nID.
    void Command(unsigned nID);
    void Finish(int nResult) { QDialog::done(nResult); }

private:
    CDialog* m_dialog;
};
