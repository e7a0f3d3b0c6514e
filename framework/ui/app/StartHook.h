#pragma once
// One function the executable may hand the framework before AfxWinMain: it runs once the
// application object exists and before the first window is made. Test builds start their control
// channel there; the shipped program sets none.

using AFX_START_HOOK = void (*)();

// Call before AfxWinMain, at most once; a later call replaces the hook.
void AfxSetStartHook(AFX_START_HOOK pfnHook);

// Runs the hook if one is set.
void AfxRunStartHook();
