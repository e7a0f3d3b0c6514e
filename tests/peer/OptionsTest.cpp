/*
 * Feeds argument lists to ParseOptions and checks the result: filled options on success, or no
 * options and a non-empty error text. No server is started.
 */
#include <gtest/gtest.h>

#include "peer/Options.h"

namespace {

using namespace std::chrono_literals;

TEST(PeerOptionsTest, DefaultsAreTheProtocolsPorts) {
    peer::ParseResult r = peer::ParseOptions({});
    ASSERT_TRUE(r.options);
    EXPECT_EQ(r.options->matchPorts, (std::vector<std::uint16_t>{700, 701}));
    EXPECT_EQ(r.options->relayPort, 701);
    EXPECT_EQ(r.options->AnnouncedRelay(), "127.0.0.2");
}

// Values may follow "=" or stand as the next argument, while --bot takes none. Times are decimal
// seconds, so "0.25" becomes 250 ms. Port 0 is accepted, and repeated ports are kept in order.
TEST(PeerOptionsTest, ReadsValuesInBothForms) {
    peer::ParseResult r = peer::ParseOptions(
        {"--match-ports=0,0,9", "--relay-name", "relay.local", "--match-idle", "0.25", "--bot",
         "--bot-wait=1.5", "--max-clients", "3", "--pair-window=0.5", "--max-input-total", "65536"});
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_EQ(r.options->matchPorts, (std::vector<std::uint16_t>{0, 0, 9}));
    EXPECT_EQ(r.options->AnnouncedRelay(), "relay.local");
    EXPECT_EQ(r.options->matchIdle, 250ms);
    EXPECT_TRUE(r.options->bot);
    EXPECT_EQ(r.options->botWait, 1500ms);
    EXPECT_EQ(r.options->maxClients, 3u);
    EXPECT_EQ(r.options->pairWindow, 500ms);
    EXPECT_EQ(r.options->maxInputTotal, 65536u);
}

// Each list is parsed on its own and holds one fault, such as 65536, one past the largest 16-bit
// port, or "700," with its empty last entry.
TEST(PeerOptionsTest, RefusesBadValues) {
    const std::vector<std::vector<std::string>> cases{
        {"--relay-port", "65536"}, {"--relay-port", "-1"},
        {"--match-ports", "700,"}, {"--match-ports", ""},
        {"--match-idle", "0"},     {"--match-idle", "nan"},
        {"--relay-name", "a b"},   {"--relay-name", "\x82\xa0"},
        {"--bot-turns", "0"},      {"--max-record", "99999999"},
        {"--relay-port"},          {"--frobnicate"},
        {"--record-time", "0"},    {"--max-output-total", "100"},
    };
    for (const auto& args : cases) {
        peer::ParseResult r = peer::ParseOptions(args);
        // Some lists hold a bare option, so the value is printed when there is one.
        EXPECT_FALSE(r.options) << args[0] << (args.size() > 1 ? " " + args[1] : "");
        EXPECT_FALSE(r.error.empty());
    }
}

}  // namespace
