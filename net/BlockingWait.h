#pragma once
// The one wait behind every blocking socket call.
//
// It polls the socket in short slices and between them lets the window thread handle everything
// but user input and socket notifications: windows repaint, timers run, input stays queued, and
// every socket notifier is silent until the wait ends. Bytes still waiting then notify again.
// Each wait holds a BlockingCallScope (framework/core/BlockingCall.h), so the windows know of it.

// Waits until `fd` reports one of `events` (or an error or hang-up, which the caller's retried
// call reports). Returns poll's revents, or -1 with errno when poll itself fails, and -1 with
// EDEADLK at once when another wait is already running on this thread.
int BlockingWaitFor(int fd, short events);
// The same wait with a time limit: 0 when nothing was reported within timeoutMs.
int BlockingWaitFor(int fd, short events, int timeoutMs);
