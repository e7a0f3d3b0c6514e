#pragma once
// Every call from the event loop into program code (commands, notifications, key handlers) goes
// through AfxGuardedDispatch: a CUserException is dropped, any other exception is given to the
// installed handler (the UI layer shows it with the stop icon) and the loop goes on.
#include <functional>

class CException;

using AfxExceptionHandler = void (*)(const CException* pException);  // null: not a CException

void AfxSetExceptionHandler(AfxExceptionHandler handler);
void AfxGuardedDispatch(const std::function<void()>& call);
