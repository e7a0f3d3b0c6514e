#pragma once
// How a second start of the program reaches the running one: a local socket in the user's private
// instance folder, named after the application title and the desktop. The running instance answers a request
// by raising the window that carries the title's marker property (restored if minimised) and then the popup
// that is active over it (the search dialog while the main window is still hidden).
#include "framework/core/CString.h"
#include "framework/ui/desktop/InstanceRequest.h"

// The running instance: answer requests from now on. FALSE if the socket cannot be made.
BOOL AfxListenForSecondStarts(const char* lpszName);

enum class InstanceAnswer { Raised, NoWindow, NoAnswer };
// The second start: ask the running instance, passing the tokens of this start, waiting at most
// timeoutMs for its answer.
InstanceAnswer AfxAskRunningInstanceToRaise(const char* lpszName, const ActivationTokens& tokens = {},
                                            int timeoutMs = 3000);

// What a request does in the running instance; FALSE when no top-level window has the marker.
BOOL AfxRaiseMarkedWindow(const char* lpszName, const ActivationTokens& tokens = {});
