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

namespace peertest {

inline std::string Sj(const char* utf8) {
    return cp932::FromUtf8(utf8);
}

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
    void TearDown() override {
        if (!server_) return;
        server_->Stop();
        thread_.join();
    }

    std::uint16_t Match(int channel = 0) const {
        return server_->MatchPorts().at(static_cast<std::size_t>(channel));
    }
    std::uint16_t RelayPort() const { return server_->RelayPort(); }

    // Greeting and handle; leaves the client searching.
    static void Login(PeerClient& c, const std::string& handle) {
        ASSERT_TRUE(c.Connected());
        ASSERT_TRUE(c.SendText("verf01"));
        EXPECT_EQ(c.Next(), TextsRecord({"dsp" + Sj("ようこそ。ハンドル名を確認しています。"), "hdl"}));
        ASSERT_TRUE(c.SendText("hdl" + handle));
        EXPECT_EQ(c.Next(), TextsRecord({"dsp" + Sj("相手を探しています。しばらくお待ちください。")}));
    }
    static record::Record Named(const std::string& relay) {
        return TextsRecord({"dsp" + Sj("相手が見つかりました。チャットに接続します。"), "cmd" + relay});
    }
    static std::string JoinNotice(const std::string& handle) {
        return handle + Sj(": さん(♀)が入室しました。");
    }
    static std::string LeaveNotice(const std::string& handle) { return handle + Sj("さんが退出しました。"); }

    std::unique_ptr<peer::PeerServer> server_;
    std::thread thread_;
};

}  // namespace peertest
