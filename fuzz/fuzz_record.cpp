// Arbitrary bytes, delivered in arbitrary fragments, read as records by the archive and by the
// plain codec; both must agree on every complete record and on how the stream ends. Every record
// read is also written back by both writers, which must produce the same bytes.
//
// Input: [k-1 in the low 3 bits][k fragment sizes, 0 = whatever is asked][stream bytes...]
// The fragment sizes repeat for the whole stream, for the archive's reads and the codec's feeds.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "chat/CMsg.h"
#include "chat/RecordCodec.h"
#include "framework/core/CArchive.h"
#include "framework/core/CFile.h"
#include "framework/core/Exceptions.h"
#include "fuzz/FuzzCheck.h"
#include "tests/chat/record/RecordHelpers.h"

namespace {

// Splits an input into its fragment sizes and the length of the prefix that holds them. Both
// readers index the same plan from 0, so a failing input replays with the same cuts.
class Plan {
public:
    Plan(const std::uint8_t* data, std::size_t size) {
        if (size == 0) return;
        // The cap at size - 1 keeps the sizes inside the input: for 3 bytes starting with 7, k is
        // min(8, 2) = 2, so the header is 3 and the stream is empty. A lone byte gives k = 0 and
        // no limits at all.
        const std::size_t k = std::min<std::size_t>((data[0] & 7u) + 1, size - 1);
        m_sizes.assign(data + 1, data + 1 + k);
        m_header = 1 + k;
    }
    std::size_t header() const { return m_header; }
    // The size of fragment i (0: no limit).
    std::size_t operator[](std::size_t i) const { return m_sizes.empty() ? 0 : m_sizes[i % m_sizes.size()]; }

private:
    std::vector<std::uint8_t> m_sizes;
    std::size_t m_header{0};
};

class FragmentFile : public CFile {
public:
    FragmentFile(std::string_view bytes, const Plan& plan) : m_bytes(bytes), m_plan(plan) {}
    UINT Read(void* lpBuf, UINT nCount) override {
        std::size_t n = std::min<std::size_t>(nCount, m_bytes.size() - m_pos);
        // The index advances on every call, and a limit of 0 leaves n alone, so a nonzero request
        // returns 0 bytes only at the end of the stream.
        if (const std::size_t limit = m_plan[m_fragment++]; limit != 0) n = std::min(n, limit);
        std::memcpy(lpBuf, m_bytes.data() + m_pos, n);
        m_pos += n;
        return static_cast<UINT>(n);
    }
    void Write(const void*, UINT) override { std::abort(); }

private:
    std::string_view m_bytes;
    // Held by reference, so the plan must outlive the file.
    const Plan& m_plan;
    std::size_t m_pos{0};
    std::size_t m_fragment{0};
};

// Clean means the bytes ran out, even in the middle of a record; Bound means a reader refused a
// record as too large.
enum class End { Clean, Bound };

End ReadWithArchive(std::string_view bytes, const Plan& plan, std::vector<record::Record>& out) {
    FragmentFile file(bytes, plan);
    CArchive ar(&file, CArchive::load);
    for (;;) {
        // A fresh message each round, so nothing from a previous or half-read record reaches the
        // next one.
        CMsg m;
        try {
            m.Serialize(ar);
        } catch (const CArchiveException& e) {
            FUZZ_CHECK(e.m_cause == CArchiveException::endOfFile);
            return End::Clean;
        } catch (const CFileException& e) {
            FUZZ_CHECK(e.m_cause == CFileException::generic && e.m_lOsError == EMSGSIZE);
            return End::Bound;
        }
        out.push_back(ToRecord(m));
    }
}

End ReadWithCodec(std::string_view bytes, const Plan& plan, std::vector<record::Record>& out) {
    record::Decoder d;
    std::size_t at = 0;
    for (std::size_t i = 0;; ++i) {
        // Drains every complete record before feeding more, since one fragment may finish several.
        for (;;) {
            record::Record r;
            const auto st = d.Next(&r);
            if (st == record::Decoder::Status::Error) return End::Bound;
            if (st == record::Decoder::Status::NeedMore) break;
            out.push_back(std::move(r));
        }
        // Tested only after the drain, so records completed by the last fragment still count. With
        // 10 bytes and sizes 4 and 0, the feeds are 4 and then 6 bytes.
        if (at == bytes.size()) return End::Clean;
        std::size_t n = bytes.size() - at;
        if (const std::size_t limit = plan[i]; limit != 0) n = std::min(n, limit);
        d.Feed(bytes.substr(at, n));
        at += n;
    }
}

void CheckWriters(const record::Record& r) {
    const std::string encoded = record::Encode(r);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        CMsg m;
        m.m_bClosing = r.closing ? TRUE : FALSE;
        m.m_strBody = CString(r.body);
        for (const std::string& line : r.lines) m.m_lines.AddTail(CString(line));
        m.Serialize(ar);
        // Buffered bytes must reach the file before its contents are compared below.
        ar.Flush();
    }
    FUZZ_CHECK(file.bytes() == encoded);
    record::Decoder back;
    back.Feed(encoded);
    record::Record again;
    FUZZ_CHECK(back.Next(&again) == record::Decoder::Status::Ok);
    FUZZ_CHECK(again == r);
    // Nothing may be left over: the encoding is exactly one record long.
    FUZZ_CHECK(back.Pending() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Plan plan(data, size);
    // The header never exceeds size, so the subtraction cannot wrap.
    const std::string_view bytes(reinterpret_cast<const char*>(data) + plan.header(), size - plan.header());

    std::vector<record::Record> byArchive;
    std::vector<record::Record> byCodec;
    const End archiveEnd = ReadWithArchive(bytes, plan, byArchive);
    const End codecEnd = ReadWithCodec(bytes, plan, byCodec);
    FUZZ_CHECK(archiveEnd == codecEnd);
    // Also compares the records read before a Bound end. Once the lists are equal, checking the
    // writers on one of them covers both.
    FUZZ_CHECK(byArchive == byCodec);
    for (const record::Record& r : byArchive) CheckWriters(r);
    return 0;
}
