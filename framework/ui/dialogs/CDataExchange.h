#pragma once
// Field exchange between a dialog's controls and its members. Saving (controls to members) also
// validates; a failed check has told the user, puts the focus on the control and stops the
// exchange by throwing CUserException, which UpdateData turns into FALSE.
#include "framework/core/CString.h"
#include "framework/ui/windows/CWnd.h"

class QWidget;

class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
        : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

    // The control of that id (null when the dialog has none); it becomes the one a failure points at.
    QWidget* PrepareCtrl(int nIDC);
    QWidget* PrepareEditCtrl(int nIDC);
    [[noreturn]] void Fail();
    QWidget* LastControl() const { return m_lastControl; }

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;

private:
    QWidget* m_lastControl{nullptr};
    bool m_lastIsEdit{false};
};

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
// Decimal; a text that is no integer of the type's range shows string 61712 and fails.
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
// Saving only: string 61714 with the bounds when value lies outside [minVal, maxVal].
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
// Saving: string 61716 when value has more than nChars bytes. Loading: limits typing in the
// control of the preceding DDX_Text to nChars bytes.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);
