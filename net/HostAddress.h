#pragma once
#include <netinet/in.h>

#include "framework/core/Types.h"

// A dotted IPv4 address as it stands, else the first IPv4 address of the host name. Returns 0, or
// the error to report: EINVAL for a bad port or no text, EHOSTUNREACH for a name that does not
// resolve (there is no errno for that). A name lookup blocks without pumping events.
int ResolveIPv4(const char* host, UINT port, sockaddr_in& out);

// The same, with the name looked up on a thread of its own while the window thread waits as a
// blocking call does (repaints only); ETIMEDOUT when no answer came within timeoutMs. A lookup that
// outlives the wait finishes on its own and its answer is dropped.
int ResolveIPv4Within(const char* host, UINT port, sockaddr_in& out, int timeoutMs);
