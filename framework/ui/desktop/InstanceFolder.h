#pragma once
// Where the single-instance lock and socket live: a folder that belongs to the user and nobody
// else, and a name per desktop, so that each display or Wayland session of a user has its own
// instance while two starts on one desktop meet.
#include "framework/core/CString.h"

// $XDG_RUNTIME_DIR when it is set, else <temp folder>/<name>-<uid>, made 0700 when missing. Empty
// when that folder is not a directory of this user closed to everyone else; *pProblem then says
// why, in one line.
CString AfxInstanceFolder(const char* lpszName, CString* pProblem);

// The desktop this process is started on, as a file-name part: from WAYLAND_DISPLAY, else DISPLAY
// (screen number dropped: ":0" and ":0.0" are one desktop), else "none".
CString AfxDesktopName();

// <folder>/<name>-<desktop><suffix>; empty (with *pProblem) when there is no private folder.
CString AfxInstancePath(const char* lpszName, const char* lpszSuffix, CString* pProblem = nullptr);
