#pragma once
// A control channel for the end-to-end and fault tests, off unless the environment variable
// MIRELO_TEST_CONTROL names a local socket path. When on, the process answers a line protocol on
// that socket (one command per line, one reply line each), scripts its message boxes, keeps its
// windows repainting and counts the paint events. See TestControl.cpp for the commands.

namespace testcontrol {

// Call once, after the application object exists and before the first window is made: a test
// build's executable hands it to AfxSetStartHook.
void StartIfRequested();

}  // namespace testcontrol
