#pragma once
// Runs a PeerServer on ephemeral loopback ports in a thread of the test process.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "framework/core/Cp932.h"
#include "peer/Options.h"
#include "peer/PeerServer.h"
#include "tests/peer/PeerClient.h"
#include "tests/support/Cp932Text.h"

namespace peertest {

class PeerFixture : public ::testing::Test {
protected:
    static peer::Options TestOptions() {
        peer::Options o;
        o.matchAddr = "127.0.0.1";
        o.matchPorts = {0, 0};
        o.relayAddr = "127.0.0.1";
        o.relayPort = 0;
        o.relayName = "127.0.0.1";
        return o;
    }

    void Start(peer::Options o = TestOptions()) {
        server_ = std::make_unique<peer::PeerServer>(o);
        std::string error;
        ASSERT_TRUE(server_->Listen(&error)) << error;
        thread_ = std::thread([this] { server_->Run(); });
    }
    void Stop() {
        if (!server_) return;
        server_->Stop();
        thread_.join();
        server_.reset();
    }
    void TearDown() override { Stop(); }

    std::uint16_t Match(int channel = 0) const {
        return server_->MatchPorts().at(static_cast<std::size_t>(channel));
    }
    std::uint16_t RelayPort() const { return server_->RelayPort(); }

    // Greeting and handle; leaves the client searching.
    static void Login(PeerClient& c, const std::string& handle) {
        ASSERT_TRUE(c.Connected());
        ASSERT_TRUE(c.SendText("verf01"));
        EXPECT_EQ(c.Next(),
                  TextsRecord({"dsp" + SjisBytes("ようこそ。ハンドル名を確認しています。"), "hdl"}));
        ASSERT_TRUE(c.SendText("hdl" + handle));
        EXPECT_EQ(c.Next(), TextsRecord({"dsp" + SjisBytes("相手を探しています。しばらくお待ちください。")}));
    }
    // Two searches that the matchmaker pairs, each up to its "cmd": the relay then expects both.
    void Search(const std::string& a, const std::string& b) {
        PeerClient ma{Match(0)};
        Login(ma, a);
        PeerClient mb{Match(0)};
        Login(mb, b);
        EXPECT_EQ(ma.Next(), Named("127.0.0.1"));
        EXPECT_EQ(mb.Next(), Named("127.0.0.1"));
    }
    // Two clients that searched together join the relay and meet: a first, then b.
    static void JoinPair(PeerClient& a, const std::string& ha, PeerClient& b, const std::string& hb) {
        ASSERT_TRUE(a.SendText(JoinNotice(ha)));
        EXPECT_EQ(a.Next(), TextsRecord({JoinNotice(ha)}));  // alone: sees its own lines
        ASSERT_TRUE(b.SendText(JoinNotice(hb)));
        EXPECT_EQ(b.Next(), TextsRecord({JoinNotice(ha)}));  // who was there first
        EXPECT_EQ(b.Next(), TextsRecord({JoinNotice(hb)}));
        EXPECT_EQ(a.Next(), TextsRecord({JoinNotice(hb)}));
    }
    // Whatever records still come, then the end of the stream.
    static bool Closed(PeerClient& c, Ms timeout = kWait) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (c.Next(std::chrono::duration_cast<Ms>(deadline - std::chrono::steady_clock::now()))) {
        }
        return c.Eof();
    }
    static record::Record Named(const std::string& relay) {
        return TextsRecord(
            {"dsp" + SjisBytes("相手が見つかりました。チャットに接続します。"), "cmd" + relay});
    }
    static std::string JoinNotice(const std::string& handle) {
        return handle + SjisBytes(": さん(♀)が入室しました。");
    }
    static std::string LeaveNotice(const std::string& handle) {
        return handle + SjisBytes("さんが退出しました。");
    }

    std::unique_ptr<peer::PeerServer> server_;
    std::thread thread_;
};

}  // namespace peertest
