// The answer limit over a whole record: a peer that trickles a record, or takes one a little at a
// time, holds the reader or the writer for the limit in all, while one that keeps up never meets it.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "RecordHelpers.h"
#include "chat/CMsg.h"
#include "chat/RecordCodec.h"
#include "framework/core/CArchive.h"
#include "framework/core/Exceptions.h"
#include "net/CSocket.h"
#include "net/CSocketFile.h"
#include "tests/support/AnswerLimit.h"
#include "tests/support/Loopback.h"

namespace {

using namespace std::chrono_literals;

constexpr int kLimitMs = 800;

// A record of many entries, long enough that a trickle of it outlasts the limit many times over.
record::Record Long(std::size_t entries, std::size_t each) {
    return record::Record{false, "", std::vector<std::string>(entries, std::string(each, 'r'))};
}

class RecordLimit : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_socket.Create());
        ASSERT_TRUE(m_socket.Connect("127.0.0.1", m_listener.port()));
        m_peer = m_listener.accept();
        ASSERT_GE(m_peer.get(), 0);
    }
    void TearDown() override {
        m_stop = true;
        if (m_feeder.joinable()) m_feeder.join();
    }
    // Sends `bytes` from a thread in pieces of `piece` bytes, `gap` apart, until done or stopped.
    void Feed(std::string bytes, std::size_t piece, std::chrono::milliseconds gap) {
        m_feeder = std::thread([this, bytes = std::move(bytes), piece, gap] {
            for (std::size_t at = 0; at < bytes.size() && !m_stop; at += piece) {
                nettest::Write(m_peer, bytes.substr(at, piece));
                std::this_thread::sleep_for(gap);
            }
        });
    }

    ScopedAnswerLimit m_limit{kLimitMs};
    nettest::Listener m_listener;
    nettest::Fd m_peer;
    CSocket m_socket;
    CSocketFile m_file{&m_socket};
    std::thread m_feeder;
    std::atomic<bool> m_stop{false};
};

// Each byte comes well inside the limit, the record never within it: the read fails like a
// broken socket once the limit has passed since it began to wait, not when the trickle ends.
TEST_F(RecordLimit, ATrickledRecordFailsAtTheLimitInAll) {
    Feed(record::Encode(Long(1, 200)), 1, 100ms);
    CArchive ar(&m_file, CArchive::load);
    CMsg m;
    QElapsedTimer clock;
    clock.start();
    try {
        m.Serialize(ar);
        FAIL() << "the whole record was read";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_lOsError, ETIMEDOUT);
    }
    EXPECT_GE(clock.elapsed(), kLimitMs - 150);
    EXPECT_LT(clock.elapsed(), kLimitMs + 1500);
}

// The limit is the record's, not the connection's: records that each arrive within it are all
// read, however long they take together.
TEST_F(RecordLimit, EveryRecordHasALimitOfItsOwn) {
    const record::Record slow{false, "", {"abcdefgh"}};
    std::string three;
    for (int i = 0; i < 3; ++i) three += record::Encode(slow);
    const std::size_t one = three.size() / 3;
    Feed(three, one / 2 + 1, 300ms);  // each record in two pieces, 300 ms apart
    CArchive ar(&m_file, CArchive::load);
    for (int i = 0; i < 3; ++i) {
        CMsg m;
        ASSERT_NO_THROW(m.Serialize(ar)) << "record " << i;
        EXPECT_EQ(ToRecord(m), slow);
    }
}

// A peer that behaves: a large record in many small pieces sent at once arrives whole.
TEST_F(RecordLimit, ALargeRecordInManySmallPiecesArrivesWhole) {
    const record::Record big = Long(2000, 250);
    Feed(record::Encode(big), 97, 0ms);
    CArchive ar(&m_file, CArchive::load);
    CMsg m;
    ASSERT_NO_THROW(m.Serialize(ar));
    EXPECT_EQ(ToRecord(m), big);
}

struct SendCase {
    const char* name;
    std::size_t readEach;           // the peer reads this much at a time...
    std::chrono::milliseconds gap;  // ...this far apart
    bool sent;
};
void PrintTo(const SendCase& c, std::ostream* os) {
    *os << c.name;
}

class RecordSendLimit : public RecordLimit, public ::testing::WithParamInterface<SendCase> {};

// A small send buffer, so that the record waits on the peer's reads.
TEST_P(RecordSendLimit, TheSendOfARecordGivesUpAtTheLimitInAll) {
    const int small = 4096;
    ::setsockopt(m_socket.m_hSocket, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    const SendCase& c = GetParam();
    std::string got;
    std::thread reader([&] {
        std::vector<char> buf(c.readEach);
        while (!m_stop) {
            pollfd p{m_peer.get(), POLLIN, 0};
            if (::poll(&p, 1, 10) != 1) continue;
            const ssize_t n = ::recv(m_peer.get(), buf.data(), buf.size(), 0);
            if (n <= 0) break;
            got.append(buf.data(), static_cast<std::size_t>(n));
            std::this_thread::sleep_for(c.gap);
        }
    });
    CMsg m;
    FromRecord(Long(1000, 250), m);
    QElapsedTimer clock;
    clock.start();
    BOOL stored = FALSE;
    {
        CArchive ar(&m_file, CArchive::store);
        stored = AfxStoreRecord(m, ar);
    }
    const qint64 took = clock.elapsed();
    if (stored) ::shutdown(m_socket.m_hSocket, SHUT_WR);
    m_stop = !stored;
    reader.join();
    EXPECT_EQ(stored != FALSE, c.sent);
    if (c.sent) {
        EXPECT_EQ(got, record::Encode(Long(1000, 250)));
    } else {
        EXPECT_EQ(CAsyncSocket::GetLastError(), ETIMEDOUT);
        EXPECT_GE(took, kLimitMs - 150);
        EXPECT_LT(took, kLimitMs + 1500);
    }
}

INSTANTIATE_TEST_SUITE_P(Peer, RecordSendLimit,
                         ::testing::Values(SendCase{"ReadsAtOnce", 65536, 0ms, true},
                                           // Progress every 100 ms, yet the record needs seconds.
                                           SendCase{"ReadsALittleNowAndThen", 4096, 100ms, false}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
