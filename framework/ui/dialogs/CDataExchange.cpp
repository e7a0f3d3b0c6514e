/*
 * Moves values between a dialog's controls and its members, in the direction m_bSaveAndValidate
 * gives. The DDX functions look their control up through PrepareCtrl or PrepareEditCtrl, which
 * record it in the exchange object. Fail and the DDV checks rely on that record, so a check must
 * directly follow the DDX call of its own field. A rejected value shows a box first, then Fail
 * throws and the remaining fields are not exchanged.
 */
#include "framework/ui/dialogs/CDataExchange.h"

#include <QWidget>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "framework/core/Exceptions.h"
#include "framework/ui/dialogs/AfxMessageBox.h"
#include "framework/ui/dialogs/ControlId.h"
#include "framework/ui/edit/EditWidget.h"
#include "framework/ui/edit/WidgetText.h"
#include "framework/ui/windows/WndBinding.h"

QWidget* CDataExchange::PrepareCtrl(int nIDC) {
    QWidget* root = m_pDlgWnd != nullptr ? m_pDlgWnd->GetWidget() : nullptr;
    // A failed lookup stores null over the previous control, so a later Fail does not move the
    // focus to an unrelated field.
    m_lastControl = root != nullptr ? controlid::Find(root, nIDC) : nullptr;
    m_lastIsEdit = false;
    return m_lastControl;
}

QWidget* CDataExchange::PrepareEditCtrl(int nIDC) {
    QWidget* control = PrepareCtrl(nIDC);
    // Must come after PrepareCtrl, which clears the flag.
    m_lastIsEdit = true;
    return control;
}

void CDataExchange::Fail() {
    if (m_lastControl != nullptr) {
        m_lastControl->setFocus(Qt::OtherFocusReason);
        if (EditWidget* edit = m_lastIsEdit ? EditWidget::For(m_lastControl) : nullptr) edit->SelectAll();
    }
    AfxThrowUserException();
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    QWidget* control = pDX->PrepareCtrl(nIDC);
    // Exchanges run repeatedly, in both directions; a control that is already bound is left alone.
    if (control != nullptr && rControl.GetWidget() != control)
        AfxBindWindow(rControl, control, pDX->m_pDlgWnd);
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
    QWidget* control = pDX->PrepareEditCtrl(nIDC);
    if (control == nullptr) return;
    if (pDX->m_bSaveAndValidate) {
        widgettext::GetInto(control, value);
    } else {
        widgettext::Set(control, value);
    }
}

namespace {
// Blanks around the number are allowed, nothing else; the value must fit the type.
bool ParseInt(const std::string& text, int& out) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    // Empty or blank text leaves end at begin. Where long is 64 bits, 3000000000 raises no ERANGE
    // and only the INT_MAX comparison rejects it.
    if (end == begin || errno == ERANGE || value < INT_MIN || value > INT_MAX) return false;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != '\0') return false;
    // strtol skipped leading blanks itself; it also took a sign, which is fine.
    out = static_cast<int>(value);
    return true;
}
}  // namespace

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
    QWidget* control = pDX->PrepareEditCtrl(nIDC);
    if (control == nullptr) return;
    if (!pDX->m_bSaveAndValidate) {
        widgettext::Set(control, CString(std::to_string(value)));
        return;
    }
    int parsed = 0;
    if (!ParseInt(widgettext::Get(control).str(), parsed)) {
        AfxMessageBox(AFX_IDP_PARSE_INT, MB_OK | MB_ICONEXCLAMATION);
        pDX->Fail();
    }
    // Reached only after a successful parse, since Fail never returns; rejected text leaves the
    // member unchanged.
    value = parsed;
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal)) return;
    CString message;
    AfxFormatString2(message, AFX_IDP_PARSE_INT_RANGE, std::to_string(minVal).c_str(),
                     std::to_string(maxVal).c_str());
    AfxMessageBox(message.GetString(), MB_OK | MB_ICONEXCLAMATION);
    pDX->Fail();
}

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars) {
    if (!pDX->m_bSaveAndValidate) {
        // The control of the exchange just before is the one to limit.
        if (EditWidget* edit = EditWidget::For(pDX->LastControl())) edit->SetByteLimit(nChars);
        return;
    }
    // Bytes count, not characters: with nChars 5, three double-byte characters make 6 and fail.
    if (value.GetLength() <= nChars) return;
    CString message;
    AfxFormatString1(message, AFX_IDP_PARSE_STRING_SIZE, std::to_string(nChars).c_str());
    AfxMessageBox(message.GetString(), MB_OK | MB_ICONEXCLAMATION);
    pDX->Fail();
}
