#pragma once
// The program's process-wide seams, each set through a guard of its own (the sockets' answer limit
// is in AnswerLimit.h, for tests below the program).
#include <utility>

#include "app/CMireloDoc.h"
#include "chat/CChatSocket.h"
#include "tests/support/ScopedSetting.h"

// The driver's two steps; an empty step is the real one.
class ScopedDriverSteps : public ScopedSetting<CMireloDoc::DriverSteps> {
public:
    explicit ScopedDriverSteps(CMireloDoc::DriverSteps steps = {})
        : ScopedSetting(CMireloDoc::Steps(), std::move(steps)) {}
};

// The relay listens at base + channel; the program's relay channel is 1.
class ScopedRelayPortBase : public ScopedSetting<unsigned> {
public:
    explicit ScopedRelayPortBase(unsigned base) : ScopedSetting(CChatSocket::s_nPortBase, base) {}
    // The relay on a listener's port, for the channel the driver opens.
    static ScopedRelayPortBase At(unsigned relayPort) { return ScopedRelayPortBase(relayPort - 1); }
};
