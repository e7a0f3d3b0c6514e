// The archive over a real socket stream: a loopback connection whose far side is plain POSIX
// calls, fed from a thread that sends each piece only after the reader has taken the one before,
// so the reader sees exactly the fragments under test.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "ArchiveReads.h"
#include "RecordHelpers.h"
#include "WireCases.h"
#include "framework/core/Exceptions.h"
#include "net/AfxSocket.h"
#include "net/CSocket.h"
#include "net/CSocketFile.h"
#include "tests/support/Loopback.h"

namespace {

using wirecases::Case;

// Passes reads through and lets another thread wait until the reader has taken n bytes.
class ProgressFile : public CFile {
public:
    explicit ProgressFile(CFile& inner) : m_inner(inner) {}
    UINT Read(void* lpBuf, UINT nCount) override {
        const UINT n = m_inner.Read(lpBuf, nCount);
        {
            std::lock_guard lock(m_mutex);
            m_taken += n;
        }
        m_changed.notify_all();
        return n;
    }
    void Write(const void* lpBuf, UINT nCount) override { m_inner.Write(lpBuf, nCount); }
    bool WaitTaken(std::size_t n) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_taken >= n; });
    }

private:
    CFile& m_inner;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_taken{0};
};

class SocketStream : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(AfxSocketInit());
        ASSERT_TRUE(m_socket.Create());
        ASSERT_TRUE(m_socket.Connect("127.0.0.1", m_listener.port()));
        m_peer = m_listener.accept();
        ASSERT_GE(m_peer.get(), 0);
    }

    // Sends the pieces from a thread, each once everything before it has been read. If the reader
    // stalls, the peer closes its side so that the reader ends instead of waiting for ever.
    void Feed(std::vector<std::string> pieces) {
        m_feeder = std::thread([this, pieces = std::move(pieces)] {
            std::size_t sent = 0;
            for (const std::string& piece : pieces) {
                nettest::Write(m_peer, piece);
                sent += piece.size();
                if (!m_progress.WaitTaken(sent)) {
                    m_stalled = true;
                    break;
                }
            }
            ::shutdown(m_peer.get(), SHUT_WR);
        });
    }
    void TearDown() override {
        if (m_feeder.joinable()) m_feeder.join();
        EXPECT_FALSE(m_stalled) << "the reader stopped taking bytes";
    }

    nettest::Listener m_listener;
    nettest::Fd m_peer;
    CSocket m_socket;
    CSocketFile m_file{&m_socket};
    ProgressFile m_progress{m_file};
    std::thread m_feeder;
    std::atomic<bool> m_stalled{false};
};

std::vector<Case> ShortCases() {
    std::vector<Case> out;
    for (const Case& c : wirecases::All())
        if (c.bytes.size() <= 600) out.push_back(c);
    return out;
}

// Every short record of the table, split at each byte in turn and then one byte per read, all
// on one connection one after another.
TEST_F(SocketStream, RecordsReadTheSameHoweverTheyArrive) {
    const std::vector<Case> cases = ShortCases();
    std::vector<std::string> pieces;
    std::vector<const Case*> expected;
    for (const Case& c : cases) {
        for (std::size_t at = 1; at < c.bytes.size(); ++at) {
            pieces.push_back(c.bytes.substr(0, at));
            pieces.push_back(c.bytes.substr(at));
            expected.push_back(&c);
        }
        for (char ch : c.bytes) pieces.emplace_back(1, ch);
        expected.push_back(&c);
    }
    Feed(std::move(pieces));
    CArchive ar(&m_progress, CArchive::load);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        CMsg m;
        m.Serialize(ar);
        ASSERT_EQ(ToRecord(m), expected[i]->rec) << expected[i]->name << ", record " << i;
        EXPECT_TRUE(ar.IsBufferEmpty());
    }
}

// A long text over the socket: buffered bytes, reads straight into the text, then the tail.
TEST_F(SocketStream, LongTextInPieces) {
    const Case& big = wirecases::All()[7];  // body of 70 000 bytes
    ASSERT_EQ(big.rec.body.size(), 70000u);
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < big.bytes.size(); at += 1000) pieces.push_back(big.bytes.substr(at, 1000));
    Feed(std::move(pieces));
    CArchive ar(&m_progress, CArchive::load);
    CMsg m;
    m.Serialize(ar);
    EXPECT_EQ(ToRecord(m), big.rec);
}

TEST_F(SocketStream, TwoRecordsThatArriveTogether) {
    nettest::Write(m_peer, TwoRecords());
    CArchive ar(&m_file, CArchive::load);
    ExpectTwoRecordsRead(ar);
}

TEST_F(SocketStream, PeerClosingInsideARecordIsEndOfFile) {
    const std::pair<const char*, std::string> cases[] = {
        {"inside a 16-bit number", Hex("00")},
        {"inside a 32-bit number", Hex("0000 FF FFFF 7011")},
        {"inside a text", Hex("0000 06 766572")},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        CSocket socket;
        ASSERT_TRUE(socket.Create());
        ASSERT_TRUE(socket.Connect("127.0.0.1", m_listener.port()));
        nettest::Fd peer = m_listener.accept();
        ASSERT_GE(peer.get(), 0);
        nettest::Write(peer, bytes);
        ::shutdown(peer.get(), SHUT_WR);
        CSocketFile file(&socket);
        CArchive ar(&file, CArchive::load);
        CMsg m;
        ExpectEndOfFile(ar, m, "read a record the peer never finished");
    }
}

TEST_F(SocketStream, WrittenRecordsArriveByteExact) {
    std::string got;
    int end = -3;
    std::thread reader([&] { got = nettest::ReadToEnd(m_peer, 10000, &end); });
    std::string expected;
    {
        CArchive ar(&m_file, CArchive::store);
        for (const Case& c : wirecases::All()) {
            if (!c.writerForm) continue;
            CMsg m;
            FromRecord(c.rec, m);
            m.Serialize(ar);
            ar.Flush();
            expected += c.bytes;
        }
    }
    m_socket.ShutDown();
    reader.join();
    EXPECT_EQ(got, expected);
    EXPECT_EQ(end, 0);
}

}  // namespace
