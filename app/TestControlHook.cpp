// Linked into the mirelo executable of test builds only (MIRELO_TEST_CONTROL): hands the framework
// the control channel's start before main runs, so main and the shipped program stay as they are.
#include "framework/ui/StartHook.h"
#include "testcontrol/TestControl.h"

namespace {

const bool g_bHooked = (AfxSetStartHook(testcontrol::StartIfRequested), true);

}  // namespace
