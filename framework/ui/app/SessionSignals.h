#pragma once
// SIGTERM, SIGHUP and SIGINT (a logout, a closed terminal, Ctrl+C) end the program as the end of
// the desktop session does. The handler only writes to a pipe, which the event loops watch as a
// socket notification: a blocking call's wait holds it back until the call has returned, as it
// holds every notification. The handler also gives all three signals their default action back,
// so a second signal, while the first waits or its end runs, ends the process at once.
namespace sessionsignals {

using SignalEnd = void (*)();

// Once, after the Qt application exists; onSignal runs from an event loop, at most once.
// FALSE when the pipe could not be made: the signals keep their default action.
bool Watch(SignalEnd onSignal);

}  // namespace sessionsignals
