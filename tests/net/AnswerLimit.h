#pragma once
// Shortens how long connects and sends wait for an answer, for one test.
#include <ifaddrs.h>
#include <net/if.h>

#include "net/CSocket.h"

namespace nettest {

class AnswerLimit {
public:
    explicit AnswerLimit(int ms) : m_saved(CSocket::s_nAnswerLimitMs) { CSocket::s_nAnswerLimitMs = ms; }
    ~AnswerLimit() { CSocket::s_nAnswerLimitMs = m_saved; }
    AnswerLimit(const AnswerLimit&) = delete;
    AnswerLimit& operator=(const AnswerLimit&) = delete;

private:
    int m_saved;
};

// Whether this process sees only loopback: a name that is not in the hosts file can then be
// looked up without any packet leaving the machine.
inline bool OnlyLoopback() {
    ifaddrs* all = nullptr;
    if (::getifaddrs(&all) != 0) return false;
    bool only = true;
    for (const ifaddrs* i = all; i != nullptr; i = i->ifa_next)
        if (!(i->ifa_flags & IFF_LOOPBACK) && (i->ifa_flags & IFF_UP)) only = false;
    ::freeifaddrs(all);
    return only;
}

}  // namespace nettest
