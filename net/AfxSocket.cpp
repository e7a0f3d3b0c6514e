#include "net/AfxSocket.h"

// POSIX sockets need no start-up, and every send passes MSG_NOSIGNAL, so a dead peer cannot
// raise SIGPIPE: there is no process-wide state to set, and calling this again changes nothing.
BOOL AfxSocketInit() {
    return TRUE;
}
