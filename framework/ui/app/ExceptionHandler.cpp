/*
 * Lets exceptions caught by the core dispatcher end in a message box, through a function pointer
 * registered with AfxSetExceptionHandler.
 */
#include "framework/ui/app/ExceptionHandler.h"

#include "framework/core/Dispatch.h"
#include "framework/core/Exceptions.h"
#include "framework/core/StringTable.h"
#include "framework/ui/dialogs/AfxMessageBox.h"

void AfxReportUiException(const CException* pException) {
    if (pException != nullptr && pException->IsKindOf(RUNTIME_CLASS(CUserException))) return;
    CString message;
    // Null is tested first, so GetErrorMessage is called only on a real CException.
    if (pException == nullptr || !pException->GetErrorMessage(message))
        AfxLoadString(AFX_IDP_INTERNAL_FAILURE, message);
    AfxMessageBox(message.GetString(), MB_ICONSTOP);
}

void AfxInstallUiExceptionHandler() {
    AfxSetExceptionHandler(&AfxReportUiException);
}
