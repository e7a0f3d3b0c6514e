#include "framework/ui/app/StartHook.h"

namespace {

// Constant-initialised, so an executable may set it from a static initialiser of its own.
constinit AFX_START_HOOK g_pfnStartHook = nullptr;

}  // namespace

void AfxSetStartHook(AFX_START_HOOK pfnHook) {
    g_pfnStartHook = pfnHook;
}

void AfxRunStartHook() {
    if (g_pfnStartHook != nullptr) g_pfnStartHook();
}
