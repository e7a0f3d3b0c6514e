// The socket stream under the archives: reads, writes, and failures as file exceptions.
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>

#include "framework/core/Exceptions.h"
#include "net/CSocketFile.h"
#include "tests/net/Probe.h"
#include "tests/support/CasePrinter.h"
#include "tests/support/Loopback.h"

using namespace nettest;

namespace {

class SocketFile : public ::testing::Test {
protected:
    void SetUp() override { Open(link); }
    Link link;
    // Must stay declared after link, whose socket pointer it takes. The Probe already exists at
    // construction, though SetUp connects it only later.
    std::unique_ptr<CSocketFile> file{std::make_unique<CSocketFile>(link.socket.get(), TRUE)};
};

TEST_F(SocketFile, ReadReturnsWhatArrivedThenZeroAfterTheClose) {
    Write(link.peer, "abc");
    link.peer.reset();
    pollfd p{link.socket->m_hSocket, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 2000), 1);
    char buf[4096];
    // Asking for 4096 bytes yields the 3 that came: a short count is a normal result, and only 0
    // marks the end.
    ASSERT_EQ(file->Read(buf, sizeof buf), 3u);
    EXPECT_EQ(std::string(buf, 3), "abc");
    EXPECT_EQ(file->Read(buf, sizeof buf), 0u);
}

TEST_F(SocketFile, WriteSendsAllBytes) {
    const std::string record(10000, 'r');
    file->Write(record.data(), static_cast<UINT>(record.size()));
    // Destroying the socket ends the connection, which lets ReadToEnd finish without using up its
    // time limit.
    link.socket.reset();
    EXPECT_EQ(ReadToEnd(link.peer, 2000), record);
}

struct FailCase {
    const char* name;
    bool write;
};
using testsupport::PrintTo;

class SocketFileFailure : public SocketFile, public ::testing::WithParamInterface<FailCase> {};

TEST_P(SocketFileFailure, ThrowsAFileExceptionWithTheSocketError) {
    Reset(link.peer);
    pollfd p{link.socket->m_hSocket, POLLIN, 0};
    // Waits until the reset has arrived; without this, a one-byte Write could still succeed and no
    // exception would come.
    ASSERT_EQ(::poll(&p, 1, 2000), 1);
    char buf[16] = "x";
    try {
        if (GetParam().write)
            file->Write(buf, 1);
        else
            file->Read(buf, sizeof buf);
        // Reached only if the call returned normally; FAIL records the failure and leaves the
        // test.
        FAIL() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::generic);
        EXPECT_EQ(e.m_lOsError, ECONNRESET);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SocketFileFailure,
                         ::testing::Values(FailCase{"Read", false}, FailCase{"Write", true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(SocketFile, DeletingItLeavesTheSocketOpen) {
    // The file goes first while the socket stays with link, so the Send below shows that the
    // connection outlived the stream.
    file.reset();
    ASSERT_EQ(link.socket->Send("still", 5), 5);
    link.socket.reset();
    EXPECT_EQ(ReadToEnd(link.peer, 2000), "still");
}

}  // namespace
