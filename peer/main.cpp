// mirelo-peer: a local matchmaking server and chat relay for trying and testing the client.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "peer/Log.h"
#include "peer/Options.h"
#include "peer/PeerServer.h"

namespace {

// Lets the signal handler reach main's local server, since a handler gets nothing but the signal
// number. It is null until just before the handlers are installed and again once Run has returned,
// so a signal during teardown does nothing.
peer::PeerServer* g_server{nullptr};

// Stop runs in signal context here, so whatever it does has to stay async-signal-safe: no locks,
// no allocation, no stdio.
extern "C" void OnStopSignal(int) {
    if (g_server) g_server->Stop();
}

}  // namespace

// The exit status is 0 after help, 2 for options that do not parse, 1 when Listen fails, and
// otherwise whatever Run returns.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    peer::ParseResult parsed = peer::ParseOptions(args);
    if (parsed.help) {
        std::fputs(peer::Usage(), stdout);
        return 0;
    }
    if (!parsed.options) {
        std::fprintf(stderr, "mirelo-peer: %s\n%s", parsed.error.c_str(), peer::Usage());
        return 2;
    }
    // Refers into parsed, which is declared before server and therefore outlives it.
    const peer::Options& options = *parsed.options;

    peer::PeerServer server{options};
    std::string error;
    if (!server.Listen(&error)) {
        peer::LogLine(error);
        return 1;
    }
    if (options.printPorts) {
        std::vector<std::uint16_t> ports = server.MatchPorts();
        for (std::size_t ch = 0; ch < ports.size(); ++ch)
            std::printf("match %zu %u\n", ch, unsigned{ports[ch]});
        std::printf("relay %u\n", unsigned{server.RelayPort()});
        // Into a pipe or file stdout is fully buffered, so without the flush a script waiting for
        // the port lines would not see them while Run is working.
        std::fflush(stdout);
    }

    // Set before the handlers go in, so that the first signal they catch already finds the server.
    g_server = &server;
    // Zeroed, so sa_flags has no SA_RESTART: a blocking call that a stop signal interrupts can
    // return with EINTR instead of being resumed.
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);  // sends use MSG_NOSIGNAL; this covers stdout/stderr pipes

    int status = server.Run();
    g_server = nullptr;
    return status;
}
