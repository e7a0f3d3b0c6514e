// Hostile clients against the server's own bounds: each shape is shut out, and two users who
// come afterwards still search, meet and chat.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "tests/peer/PeerFixture.h"
#include "tests/support/CasePrinter.h"

namespace peertest {
namespace {

using Hostiles = std::vector<std::unique_ptr<PeerClient>>;

// The first bytes of a record whose body is text of the given size.
std::string RecordHead(std::size_t bodyBytes, std::size_t sent, const std::string& prefix = "") {
    record::Record r;
    r.body = prefix + std::string(bodyBytes - prefix.size(), 'x');
    return record::Encode(r).substr(0, sent);
}

// A record that declares many entries; only the first `sent` of them (each empty) follow.
std::string EntriesHead(std::uint32_t declared, std::size_t sent) {
    std::string bytes{"\x00\x00\x00", 3};  // not closing, empty body
    bytes += "\xFF\xFF";
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((declared >> shift) & 0xFF);
    bytes.append(sent, '\0');
    return bytes;
}

struct HostileCase {
    const char* name;
    std::function<void(peer::Options&)> bounds;
    // Opens the hostile connections on the server's match port; every one must be closed.
    std::function<Hostiles(std::uint16_t port)> attack;
};
using testsupport::PrintTo;

std::unique_ptr<PeerClient> Greeted(std::uint16_t port) {
    auto c = std::make_unique<PeerClient>(port);
    EXPECT_TRUE(c->SendText("verf01"));
    EXPECT_TRUE(c->Next());
    return c;
}

// Keeps sending through send every step until the server closes c (or the wait ends).
void KeepAt(PeerClient& c, const std::function<bool(PeerClient&)>& send, Ms step = 100ms) {
    auto deadline = std::chrono::steady_clock::now() + kWait;
    while (std::chrono::steady_clock::now() < deadline && send(c)) {
        while (c.Next(step)) {
        }
        if (c.Eof()) return;
    }
}

const std::vector<HostileCase> kHostiles{
    {"silent_after_connecting", [](peer::Options& o) { o.recordTime = 300ms; },
     [](std::uint16_t port) {
         Hostiles h;
         h.push_back(std::make_unique<PeerClient>(port));
         return h;
     }},
    {"record_dripped_a_byte_at_a_time", [](peer::Options& o) { o.recordTime = 500ms; },
     [](std::uint16_t port) {
         Hostiles h;
         h.push_back(Greeted(port));
         std::string bytes = RecordHead(1000, 1000);
         std::size_t at = 0;
         KeepAt(*h.back(), [&](PeerClient& c) { return c.SendBytes(bytes.substr(at++ % bytes.size(), 1)); });
         return h;
     }},
    {"greeted_never_logs_in_but_keeps_talking", [](peer::Options& o) { o.recordTime = 500ms; },
     [](std::uint16_t port) {
         Hostiles h;
         h.push_back(Greeted(port));
         KeepAt(*h.back(), [](PeerClient& c) { return c.SendText("ser"); });
         return h;
     }},
    {"empty_entries_costing_more_than_their_bytes",
     [](peer::Options& o) {
         o.maxRecord = 64 * 1024;
         o.recordTime = std::chrono::seconds{60};
     },
     [](std::uint16_t port) {
         Hostiles h;
         h.push_back(Greeted(port));
         EXPECT_TRUE(h.back()->SendBytes(EntriesHead(100000, 8000)));  // 8 KB of bytes
         return h;
     }},
    {"every_slot_held_by_an_unfinished_record",
     [](peer::Options& o) {
         o.maxClients = 6;
         o.recordTime = 2000ms;  // long enough that only the full house can shed them first
     },
     [](std::uint16_t port) {
         Hostiles h;
         for (int i = 0; i < 6; ++i) {
             h.push_back(Greeted(port));
             EXPECT_TRUE(h.back()->SendBytes(RecordHead(1000, 10)));
         }
         std::this_thread::sleep_for(600ms);  // a stall longer than a user's record ever takes
         return h;
     }},
};

class HostileTest : public PeerFixture, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileTest, IsShutOutAndUsersStillMeet) {
    const HostileCase& tc = GetParam();
    peer::Options o = TestOptions();
    tc.bounds(o);
    Start(o);
    Hostiles hostiles = tc.attack(Match(0));

    Search("abc", "de");
    PeerClient a{RelayPort()}, b{RelayPort()};
    JoinPair(a, "abc", b, "de");
    ASSERT_TRUE(b.SendText("de: hi"));
    EXPECT_EQ(a.Next(), TextsRecord({"de: hi"}));

    for (std::size_t i = 0; i < hostiles.size(); ++i) EXPECT_TRUE(Closed(*hostiles[i])) << "hostile " << i;
}

INSTANTIATE_TEST_SUITE_P(Shapes, HostileTest, ::testing::ValuesIn(kHostiles),
                         [](const auto& p) { return std::string{p.param.name}; });

using BoundsTest = PeerFixture;

TEST_F(BoundsTest, TheClientThatPassesTheTotalBudgetIsTheOneDropped) {
    peer::Options o = TestOptions();
    o.maxRecord = 64 * 1024;
    o.maxInputTotal = 128 * 1024;
    o.recordTime = std::chrono::seconds{60};
    Start(o);
    // Three logins under way, each with most of a 60 KB handle sent: the third passes the total.
    const std::string full = RecordHead(60000, std::string::npos, "hdl");
    Hostiles c;
    for (int i = 0; i < 3; ++i) {
        c.push_back(Greeted(Match(0)));
        ASSERT_TRUE(c.back()->SendBytes(full.substr(0, 50000)));
    }
    EXPECT_TRUE(Closed(*c[2]));
    // The first two were kept: their logins complete.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(c[static_cast<std::size_t>(i)]->SendBytes(full.substr(50000)));
        EXPECT_EQ(c[static_cast<std::size_t>(i)]->Next(),
                  TextsRecord({"dsp" + SjisBytes("相手を探しています。しばらくお待ちください。")}));
    }
}

}  // namespace
}  // namespace peertest
