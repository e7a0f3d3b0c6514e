// Linked into the mirelo executable of test builds only (MIRELO_TEST_CONTROL): hands the framework
// the test build's start (the control channel, its settings, the start-up report) before main runs,
// so main and the shipped program stay as they are.
#include "framework/ui/app/StartHook.h"
#include "net/CSocket.h"
#include "testcontrol/ShownReport.h"
#include "testcontrol/TestControl.h"
#include "testcontrol/TestSettings.h"

namespace {

void StartTestBuild() {
    // Before the first window, so that no socket has waited yet.
    if (const auto ms = testcontrol::RequestedAnswerLimitMs(CSocket::s_nAnswerLimitMs))
        CSocket::s_nAnswerLimitMs = *ms;
    testcontrol::StartIfRequested();
    testcontrol::ReportFirstShownIfRequested();
}

const bool g_bHooked = (AfxSetStartHook(StartTestBuild), true);

}  // namespace
