#pragma once
// How a second start of the program reaches the running one: a local socket, private to the user,
// named after the application title and the user id. The running instance answers a request by
// raising the window that carries the title's marker property (restored if minimised) and then
// the popup that is active over it (the search dialog while the main window is still hidden).
#include "framework/core/CString.h"

// <runtime dir>/<name>-<uid><suffix>; the runtime dir is $XDG_RUNTIME_DIR when it is a private
// directory of the user, else the temp folder. Characters that cannot be in a file name become '_'.
CString AfxInstancePath(const char* lpszName, const char* lpszSuffix);

// The running instance: answer requests from now on. FALSE if the socket cannot be made.
BOOL AfxListenForSecondStarts(const char* lpszName);

enum class InstanceAnswer { Raised, NoWindow, NoAnswer };
// The second start: ask the running instance, waiting at most timeoutMs for its answer.
InstanceAnswer AfxAskRunningInstanceToRaise(const char* lpszName, int timeoutMs = 3000);

// What a request does in the running instance; FALSE when no top-level window has the marker.
BOOL AfxRaiseMarkedWindow(const char* lpszName);
