#include <gtest/gtest.h>

#include <cerrno>

#include "framework/core/Exceptions.h"
#include "tests/chat/record/ArchiveReads.h"
#include "tests/chat/record/RecordHelpers.h"
#include "tests/chat/record/WireCases.h"
#include "tests/framework/core/archive/TestFiles.h"
#include "tests/support/AllocCounter.h"

namespace {

using wirecases::Case;

record::Record ReadOne(CFile& file) {
    CArchive ar(&file, CArchive::load);
    CMsg m;
    m.Serialize(ar);
    EXPECT_TRUE(ar.IsBufferEmpty());
    return ToRecord(m);
}

TEST(Archive, WritesTheShortestForms) {
    for (const Case& c : wirecases::All()) {
        if (!c.writerForm) continue;
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Written(c.rec), c.bytes);
    }
}

class ArchiveCase : public ::testing::TestWithParam<Case> {};

TEST_P(ArchiveCase, ReadsWhole) {
    const Case& c = GetParam();
    CMemFile file(c.bytes);
    EXPECT_EQ(ReadOne(file), c.rec);
}

// The reader waits for missing bytes however the record is cut, down to one byte per read.
TEST_P(ArchiveCase, ReadsTheSameHoweverItIsSplit) {
    const Case& c = GetParam();
    const std::size_t n = c.bytes.size();
    std::vector<std::size_t> splits;
    if (n <= 600) {
        for (std::size_t at = 1; at < n; ++at) splits.push_back(at);
    } else {  // long texts: around the buffer's edges
        for (std::size_t at : {1u, 3u, 9u, 4095u, 4096u, 4097u, 8192u, 12289u})
            if (at < n) splits.push_back(at);
    }
    for (std::size_t at : splits) {
        SCOPED_TRACE("split at " + std::to_string(at));
        FragmentFile file(c.bytes, {at, n - at});
        EXPECT_EQ(ReadOne(file), c.rec);
    }
    FragmentFile trickle = FragmentFile::Every(c.bytes, 1);
    EXPECT_EQ(ReadOne(trickle), c.rec);
    EXPECT_EQ(trickle.consumed(), n);
}

INSTANTIATE_TEST_SUITE_P(Wire, ArchiveCase, ::testing::ValuesIn(wirecases::All()), wirecases::CaseName);

TEST(Archive, TwoRecordsInOneReadAreBothRead) {
    FragmentFile file(TwoRecords(), {23});
    CArchive ar(&file, CArchive::load);
    ExpectTwoRecordsRead(ar);
    // One refill asked for the whole buffer and brought in both.
    EXPECT_EQ(file.asks, std::vector<UINT>{4096});
}

TEST(Archive, AppendsToAListThatHoldsEntries) {
    CMemFile file(Hex("0000 00 0200 03616263 026465"));
    CArchive ar(&file, CArchive::load);
    CMsg m;
    m.m_lines.AddTail(CString("old"));
    m.Serialize(ar);
    EXPECT_EQ(ToRecord(m).lines, (std::vector<std::string>{"old", "abc", "de"}));
}

struct EndCase {
    const char* name;
    std::string bytes;
};

// No value is made from bytes that did not arrive: the end inside any piece fails the record.
TEST(Archive, EndOfStreamInsideARecordFails) {
    const EndCase cases[] = {
        {"nothing", ""},
        {"inside the close flag", Hex("00")},
        {"inside a 16-bit length", Hex("0000 FF 2C")},
        {"inside a 32-bit length", Hex("0000 FF FFFF 701101")},
        {"inside a short text", Hex("0000 06 7665")},
        {"inside a long text", Hex("0000 FF FFFF 70110100") + std::string(9000, 'x')},
        {"inside the count", Hex("0000 00 02")},
        {"inside a 32-bit count", Hex("0000 00 FFFF 0100")},
        {"before an entry", Hex("0000 00 0200 0161")},
        {"inside a wide text", Hex("0000 FFFEFF 02 4100 42")},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        FragmentFile file = FragmentFile::Every(c.bytes, 5);
        CArchive ar(&file, CArchive::load);
        CMsg m;
        ExpectEndOfFile(ar, m, "read a record from a stream that ended inside it");
        EXPECT_TRUE(m.m_strBody.IsEmpty()) << "a text is set only when all of it is there";
    }
}

// Declared sizes past the bounds fail at once, before anything is allocated for them.
TEST(Archive, BoundsFailWithMessageSize) {
    const EndCase cases[] = {
        {"length 2^32-1", Hex("0000 FF FFFF FFFFFFFF")},
        {"length 16 MiB + 1", Hex("0000 FF FFFF 01000001")},
        {"count 2^32-1 with nothing after it", Hex("0000 00 FFFF FFFFFFFF")},
        {"count 1 Mi + 1", Hex("0000 00 FFFF 01001000")},
        {"wide marker in a wide length", Hex("0000 FFFEFF FFFEFF 0100 4100")},
        {"wide text over 16 MiB", Hex("0000 FFFEFF FF FFFF 01008000")},
        {"entry length 2^32-1", Hex("0000 00 0100 FF FFFF FFFFFFFF")},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        CMemFile file(c.bytes);
        CArchive ar(&file, CArchive::load);
        CMsg m;
        alloccounter::Reset();
        try {
            m.Serialize(ar);
            ADD_FAILURE() << "accepted a size past the bound";
        } catch (const CFileException& e) {
            EXPECT_EQ(e.m_cause, CFileException::generic);
            EXPECT_EQ(e.m_lOsError, EMSGSIZE);
        }
        EXPECT_LE(alloccounter::Now().largest, 4096u);
    }
}

// A declared length is not trusted for memory: a sender that declares 16 MiB and stops after a few
// bytes costs the reader little.
TEST(Archive, DeclaredLengthAllocatesOnlyAsBytesArrive) {
    CMemFile file(Hex("0000 FF FFFF 00000001") + std::string(10000, 'x'));
    CArchive ar(&file, CArchive::load);
    CMsg m;
    alloccounter::Reset();
    EXPECT_THROW(m.Serialize(ar), CArchiveException);
    EXPECT_LE(alloccounter::Now().largest, 128u * 1024);
}

TEST(Archive, RecordTextsAndEntriesShareOneBudget) {
    for (const wirecases::BudgetCase& c : wirecases::BudgetCases()) {
        SCOPED_TRACE(c.name);
        CMemFile file(c.bytes);
        CArchive ar(&file, CArchive::load);
        CMsg m;
        try {
            m.Serialize(ar);
            EXPECT_TRUE(c.fits) << "a record past its budget was read";
            EXPECT_TRUE(ar.IsBufferEmpty());
        } catch (const CFileException& e) {
            EXPECT_FALSE(c.fits) << "a record within its budget was refused";
            EXPECT_EQ(e.m_lOsError, EMSGSIZE);
        }
    }
}

// An empty list costs nothing and a list one block however long: a typical record allocates only
// for its texts longer than a string holds inline, and a declared count alone reserves little.
TEST(Archive, AListAllocatesOnceAndAnEmptyOneNever) {
    auto entry = [](std::size_t n) { return std::string(1, static_cast<char>(n)) + std::string(n, 'y'); };
    const std::size_t inlineBytes = CString::kLocalBytes;
    const struct {
        const char* name;
        std::string bytes;
        std::size_t allocations;
    } cases[] = {
        {"greeting, empty list", Hex("0000 06 766572663031 0000"), 0},
        {"two short entries", Hex("0000 00 0200 03616263 026465"), 1},
        {"a body and two entries just held inline",
         Hex("0000") + entry(inlineBytes) + Hex("0200") + entry(inlineBytes) + entry(inlineBytes), 1},
        {"two entries one byte longer", Hex("0000 00 0200") + entry(inlineBytes + 1) + entry(inlineBytes + 1),
         3},
        {"a body one byte longer", Hex("0000") + entry(inlineBytes + 1) + Hex("0000"), 1},
        {"an entry cut at a zero byte", Hex("0000 00 0100 28 61") + std::string(39, '\0'), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMemFile file(c.bytes);
        CArchive ar(&file, CArchive::load);
        CMsg m;
        const auto before = alloccounter::Now().count;
        m.Serialize(ar);
        EXPECT_EQ(alloccounter::Now().count - before, c.allocations);
    }

    CMemFile cut(Hex("0000 00 FFFF 00001000") + std::string(100, '\0'));
    CArchive ar(&cut, CArchive::load);
    CMsg m;
    alloccounter::Reset();
    EXPECT_THROW(m.Serialize(ar), CArchiveException);
    EXPECT_LE(alloccounter::Now().largest, 4096 * sizeof(CString));
}

// A stream that keeps what it is given in room reserved up front, so that it allocates nothing.
class ReservedFile : public CFile {
public:
    ReservedFile() { bytes.reserve(1u << 20); }
    UINT Read(void*, UINT) override { return 0; }
    void Write(const void* p, UINT n) override { bytes.append(static_cast<const char*>(p), n); }
    std::string bytes;
};

TEST(Archive, FixedFieldsAllocateNothing) {
    ReservedFile out;
    CArchive store(&out, CArchive::store);
    const auto before = alloccounter::Now().count;
    for (int i = 0; i < 3000; ++i) {  // several buffers' worth, so the buffer is handed on
        store << static_cast<BYTE>(i) << static_cast<WORD>(i) << static_cast<DWORD>(i);
        store.WriteCount(static_cast<DWORD>(i) * 40);
    }
    EXPECT_EQ(alloccounter::Now().count - before, 0u) << "writing";
    store.Flush();

    CMemFile in(out.bytes);
    CArchive load(&in, CArchive::load);
    const auto start = alloccounter::Now().count;
    for (int i = 0; i < 3000; ++i) {
        BYTE b{};
        WORD w{};
        DWORD dw{};
        load >> b >> w >> dw;
        ASSERT_EQ(dw, static_cast<DWORD>(i));
        ASSERT_EQ(load.ReadCount(), static_cast<DWORD>(i) * 40);
    }
    EXPECT_EQ(alloccounter::Now().count - start, 0u) << "reading";
}

// ---- the write path ----

record::Record WithBody(std::size_t n) {
    record::Record r;
    r.body = wirecases::BodyBytes(n);
    return r;
}

struct WriteCase {
    std::size_t bodyLength;
    std::vector<UINT> writes;
};

// Up to 4096 bytes a record leaves in one write; longer texts fill the buffer, then send whole
// buffers' worth directly and keep the tail for the flush.
TEST(Archive, WriteSizesFollowTheBuffer) {
    const WriteCase cases[] = {
        {0, {5}},
        {4089, {4096}},                  // 2 + 3 + 4089 + 2
        {4090, {4095, 2}},               // the count no longer fits
        {4091, {4096, 2}},               // the text fills the buffer exactly
        {4092, {4096, 3}},               // the text's last byte waits in the buffer
        {70000, {4096, 65536, 379}},     // 9 + 4087 fill it; 16 buffers direct; 377 + 2 flushed
        {4091 + 8192, {4096, 8192, 2}},  // a text that ends on a buffer edge
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE("body of " + std::to_string(c.bodyLength));
        WriteLog log;
        CArchive ar(&log, CArchive::store);
        CMsg m;
        FromRecord(WithBody(c.bodyLength), m);
        m.Serialize(ar);
        ar.Flush();
        EXPECT_EQ(log.sizes, c.writes);
        CMemFile check(log.bytes);
        EXPECT_EQ(ReadOne(check), WithBody(c.bodyLength));
    }
}

TEST(Archive, AbortWritesNothingAndDestructionFlushes) {
    const record::Record greeting{false, "verf01", {}};
    WriteLog aborted;
    {
        CArchive ar(&aborted, CArchive::store);
        CMsg m;
        FromRecord(greeting, m);
        m.Serialize(ar);
        ar.Abort();
        EXPECT_EQ(ar.GetFile(), nullptr);
    }
    EXPECT_TRUE(aborted.sizes.empty());

    WriteLog deleted;
    {
        CArchive ar(&deleted, CArchive::store);
        CMsg m;
        FromRecord(greeting, m);
        m.Serialize(ar);
        EXPECT_TRUE(deleted.sizes.empty()) << "held until flushed";
    }
    EXPECT_EQ(deleted.sizes, std::vector<UINT>{11});
    EXPECT_EQ(deleted.bytes, record::Encode(greeting));
}

// After a failure the links abort; an aborted archive refuses further use instead of touching a
// stream it no longer has.
TEST(Archive, AnAbortedArchiveRefusesWork) {
    CMemFile file(Hex("0000 00 0000"));
    CArchive load(&file, CArchive::load);
    load.Abort();
    CMsg m;
    EXPECT_THROW(m.Serialize(load), CArchiveException);

    WriteLog log;
    CArchive store(&log, CArchive::store);
    store.Abort();
    EXPECT_THROW(m.Serialize(store), CArchiveException);
    store.Flush();
    EXPECT_TRUE(log.sizes.empty());
}

// A stream that fails under a storing archive that still holds bytes must not take the process
// down when the archive is deleted.
TEST(Archive, DestructionSurvivesAFailingStream) {
    class Failing : public CFile {
    public:
        UINT Read(void*, UINT) override { return 0; }
        void Write(const void*, UINT) override { throw CFileException(CFileException::generic, EPIPE); }
    } failing;
    {
        CArchive ar(&failing, CArchive::store);
        ar << static_cast<WORD>(1);
    }
    SUCCEED();
}

TEST(Archive, ReadExactlyTakesBufferedDirectAndTailBytes) {
    const std::string bytes = wirecases::BodyBytes(3 + 3 * 4096 + 100);
    for (std::size_t every : {1u, 7u, 4096u, 100000u}) {
        SCOPED_TRACE("fragments of " + std::to_string(every));
        FragmentFile file = FragmentFile::Every(bytes, every);
        CArchive ar(&file, CArchive::load);
        char head[3];
        ar.ReadExactly(head, 3);
        std::string rest(bytes.size() - 3, '\0');
        ar.ReadExactly(rest.data(), static_cast<UINT>(rest.size()));
        EXPECT_EQ(std::string(head, 3) + rest, bytes);
        char more;
        EXPECT_THROW(ar.ReadExactly(&more, 1), CArchiveException);
    }
}

TEST(Archive, FlushOnALoadingArchiveDropsUnreadBytes) {
    CMemFile file(Hex("0000 00 0000  0100 00 0000  0000 02 6869 0000"));
    FragmentFile parts(file.bytes(), {10, 9});
    CArchive ar(&parts, CArchive::load);
    CMsg first;
    first.Serialize(ar);
    ar.Flush();
    EXPECT_TRUE(ar.IsBufferEmpty());
    CMsg third;
    third.Serialize(ar);
    EXPECT_EQ(third.m_strBody, "hi");
}

}  // namespace
