#pragma once
// Every box of the program. Caption: the application title. A type without an icon gets the
// exclamation icon when its buttons are OK, OK/Cancel, Yes/No or Yes/No/Cancel. Texts are plain;
// a box shows at most the first 4096 bytes and 40 lines of its text, then "…".
#include <functional>

#include "framework/core/CString.h"
#include "framework/ui/app/AfxApp.h"
#include "framework/ui/resources/AfxRes.h"

int AfxMessageBox(const char* lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = static_cast<UINT>(-1));

struct MessageBoxRequest {
    CString caption;
    CString text;  // code page 932 bytes as given, or their first few thousand and "…"
    UINT type{0};  // after the icon rule
};

// Tests replace what shows a box; the replacement decides the answer (and should run the event
// loop meanwhile, as a real box does). An empty function restores the real box.
using MessageBoxPresenter = std::function<int(const MessageBoxRequest&)>;
void AfxSetMessageBoxPresenter(MessageBoxPresenter presenter);

// Applies the icon rule to a requested type.
UINT AfxMessageBoxEffectiveType(UINT nType);
