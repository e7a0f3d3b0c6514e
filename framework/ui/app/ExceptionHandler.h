#pragma once
// The framework's handler for exceptions that leave a message handler: a user exception is dropped
// (the dispatcher does that already), any other shows its own message, or string 61704 when it has
// none, in a box with the stop icon; the loop goes on. Installed when the first window object is
// made; installing again is harmless.
class CException;

void AfxInstallUiExceptionHandler();
// The handler itself (null: an exception that is no CException).
void AfxReportUiException(const CException* pException);
