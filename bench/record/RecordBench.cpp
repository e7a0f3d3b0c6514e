// Writing and reading typical chat records through CArchive + CMsg, side by side with the plain
// way to do the same work over the same bytes (the baseline): a straight-line decoder with the
// same checks that fills a plain struct of std::string and std::vector, and a writer of such
// structs. For reference also a zero-copy parser that only points into the bytes, and memcpy.
// Ends with min / median / max of the CArchive / plain speed ratios over interleaved rounds, the
// allocations per record, and whether the goals are met (exit status 1 if not).
//
//   build-*/bench/record/bench_record [--benchmark_repetitions=N ...]   (default: 15 interleaved rounds)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench/support/PassMark.h"
#include "chat/CMsg.h"
#include "chat/RecordCodec.h"
#include "framework/core/CArchive.h"
#include "framework/core/CFile.h"
#include "tests/support/AllocCounter.h"

namespace {

constexpr std::size_t kRecords = 1000;

// Flag 0, a 20-60 byte body, 0-2 entries of 20-60 bytes; the same set on every run.
const std::vector<record::Record>& Records() {
    static const std::vector<record::Record> records = [] {
        // The standard fixes the engine's sequence but not how the distributions map it, so
        // another standard library may yield another set.
        std::mt19937 rng(20240601);
        auto text = [&] {
            std::string s(std::uniform_int_distribution<std::size_t>(20, 60)(rng), ' ');
            // Printable ASCII holds no zero byte, and 20 to 60 bytes fit a one-byte length, so the
            // decoders' cut at a zero and their longer length forms find no use in these records.
            for (char& c : s) c = static_cast<char>(std::uniform_int_distribution<int>(0x20, 0x7E)(rng));
            return s;
        };
        std::vector<record::Record> out(kRecords);
        for (record::Record& r : out) {
            r.body = text();
            for (int n = std::uniform_int_distribution<int>(0, 2)(rng); n > 0; --n) r.lines.push_back(text());
        }
        return out;
    }();
    return records;
}

// The records lie back to back with no separator, so a reader finds the next one only by consuming
// the last one exactly. The writers' output is compared with these bytes.
const std::string& Stream() {
    static const std::string bytes = [] {
        std::string s;
        for (const record::Record& r : Records()) record::Encode(r, s);
        return s;
    }();
    return bytes;
}

std::vector<CMsg>& Messages() {
    static std::vector<CMsg> msgs = [] {
        std::vector<CMsg> out(kRecords);
        for (std::size_t i = 0; i < kRecords; ++i) {
            out[i].m_strBody = CString(Records()[i].body);
            for (const std::string& l : Records()[i].lines) out[i].m_lines.AddTail(CString(l));
        }
        return out;
    }();
    return msgs;
}

// Reads from a fixed block of memory; rewinding costs nothing.
class SpanFile : public CFile {
public:
    explicit SpanFile(std::string_view bytes) : m_bytes(bytes) {}
    UINT Read(void* lpBuf, UINT nCount) override {
        // m_pos never passes the size, so the subtraction cannot wrap. With 10 bytes left, a
        // request for 4096 gives 10 and the next one 0.
        const std::size_t n = std::min<std::size_t>(nCount, m_bytes.size() - m_pos);
        std::memcpy(lpBuf, m_bytes.data() + m_pos, n);
        m_pos += n;
        return static_cast<UINT>(n);
    }
    void Write(const void*, UINT) override {}
    void rewind() { m_pos = 0; }

private:
    std::string_view m_bytes;
    std::size_t m_pos{0};
};

// Appends into room reserved once; clearing keeps the room.
class SinkFile : public CFile {
public:
    // A record takes at most 2 + 61 + 2 + 2 * 61 = 187 bytes, so 1000 of them need no more than
    // 187 000 and appending does not reallocate inside the timed loop.
    SinkFile() { bytes.reserve(1u << 20); }
    UINT Read(void*, UINT) override { return 0; }
    void Write(const void* lpBuf, UINT nCount) override {
        bytes.append(static_cast<const char*>(lpBuf), nCount);
    }
    std::string bytes;
};

// Expects allocsBefore to be taken after all set-up and just before the loop. One allocation per
// iteration shows as 0.001 per record.
void CountPerRecord(benchmark::State& state, std::size_t allocsBefore) {
    const std::int64_t iterations = state.iterations();
    const std::int64_t records = iterations * static_cast<std::int64_t>(kRecords);
    state.counters["allocs/rec"] =
        static_cast<double>(alloccounter::Now().count - allocsBefore) / static_cast<double>(records);
    state.SetItemsProcessed(records);
    state.SetBytesProcessed(iterations * static_cast<std::int64_t>(Stream().size()));
}

// ---- the baseline: same layout, same checks, plain strings in a plain vector ----

struct PlainRecord {
    bool closing{false};
    std::string body;
    std::vector<std::string> lines;
};

const std::vector<PlainRecord>& PlainRecords() {
    static const std::vector<PlainRecord> plain = [] {
        std::vector<PlainRecord> out;
        for (const record::Record& r : Records()) out.push_back({r.closing, r.body, r.lines});
        return out;
    }();
    return plain;
}

// Walks the bytes from p to end. Word and Dword do not check the room left, so a Need must come
// first; Length and Text check for themselves, and a false result does not put p back.
struct Cursor {
    const unsigned char* p;
    const unsigned char* end;
    // Compares with the room left instead of forming p + n, which a large length could push beyond
    // the block.
    bool Need(std::size_t n) const { return static_cast<std::size_t>(end - p) >= n; }
    unsigned Word() {
        // Low byte first: 0x2C 0x01 gives 300. Built from single bytes, it needs no alignment and
        // no particular host byte order.
        const unsigned w = static_cast<unsigned>(p[0] | p[1] << 8);
        p += 2;
        return w;
    }
    std::uint32_t Dword() {
        // Read in its own statement, since two Word() calls in one expression could run in either
        // order and swap the halves.
        const std::uint32_t lo = Word();
        return lo | static_cast<std::uint32_t>(Word()) << 16;
    }
    // Plain texts only: the benchmark's records carry no wide text.
    bool Length(std::uint32_t& len) {
        // One byte holds a length below 0xFF; 0xFF announces a word, and 0xFFFF in that word
        // announces four bytes. So 60 is 3C, 300 is FF 2C 01, and 70000 is FF FF FF 70 11 01 00.
        if (!Need(1)) return false;
        len = *p++;
        if (len != 0xFF) return true;
        if (!Need(2)) return false;
        len = Word();
        if (len == 0xFFFE) return false;
        if (len != 0xFFFF) return true;
        if (!Need(4)) return false;
        len = Dword();
        return true;
    }
    bool Text(std::string& out, std::uint32_t& budget, bool toZero) {
        std::uint32_t len = 0;
        // The budget test keeps the subtraction below from wrapping, and both tests come before
        // any byte is copied. A failure leaves out and budget as they were.
        if (!Length(len) || len > budget || !Need(len)) return false;
        const auto* text = reinterpret_cast<const char*>(p);
        // Only the stored text ends at the zero: "ab", 0, "cd" with length 5 stores "ab", yet p
        // and the budget still move by 5, which keeps the cursor on the next field.
        const void* zero = toZero ? std::memchr(text, 0, len) : nullptr;
        // Built at its size and moved in, the cheapest way into a fresh string.
        out = std::string(
            text, zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - text) : len);
        p += len;
        budget -= len;
        return true;
    }
};

// Expects a fresh record, because entries are appended to r.lines without clearing it. On false, r
// may be partly filled.
bool PlainRead(Cursor& c, PlainRecord& r) {
    if (!c.Need(2)) return false;
    r.closing = c.Word() != 0;
    // One budget covers the whole record: the body, a fixed cost for each entry and the entries'
    // texts all draw on it.
    std::uint32_t budget = wire::kMaxRecordBytes;
    if (!c.Text(r.body, budget, false) || !c.Need(2)) return false;
    std::uint32_t n = c.Word();
    if (n == 0xFFFF) {
        if (!c.Need(4)) return false;
        n = c.Dword();
    }
    // Checked before reserve, so a huge count in the bytes cannot cause a huge allocation.
    // Dividing the budget avoids overflow in n * kEntryCost and proves that the subtraction below
    // stays at zero or above.
    if (n > wire::kMaxCount || n > budget / wire::kEntryCost) return false;
    budget -= n * wire::kEntryCost;
    r.lines.reserve(n);
    for (; n > 0; --n) {
        r.lines.emplace_back();
        if (!c.Text(r.lines.back(), budget, true)) return false;
    }
    return true;
}

void PlainText(std::string& out, const std::string& s) {
    const auto n = static_cast<std::uint32_t>(s.size());
    char prefix[7];
    std::size_t k = 0;
    if (n < 0xFF) {
        prefix[k++] = static_cast<char>(n);
    } else {
        prefix[k++] = static_cast<char>(0xFF);
        // 0xFFFE and 0xFFFF have meanings of their own as words, so those lengths take the
        // four-byte form: 65533 is FF FD FF, 65534 is FF FF FF FE FF 00 00.
        if (n <= 0xFFFD) {
            prefix[k++] = static_cast<char>(n);
            prefix[k++] = static_cast<char>(n >> 8);
        } else {
            prefix[k++] = static_cast<char>(0xFF);
            prefix[k++] = static_cast<char>(0xFF);
            for (int i = 0; i < 4; ++i) prefix[k++] = static_cast<char>(n >> (8 * i));
        }
    }
    out.append(prefix, k);
    out.append(s);
}

void PlainWrite(std::string& out, const PlainRecord& r) {
    const char flag[2] = {static_cast<char>(r.closing ? 1 : 0), 0};
    out.append(flag, 2);
    PlainText(out, r.body);
    const auto n = static_cast<unsigned>(r.lines.size());  // the benchmark's lists are short
    const char count[2] = {static_cast<char>(n), static_cast<char>(n >> 8)};
    out.append(count, 2);
    for (const std::string& line : r.lines) PlainText(out, line);
}

// ---- zero-copy: views into the bytes, no texts owned ----

struct View {
    bool closing{false};
    std::string_view body;
    std::vector<std::string_view> lines;  // reused; no allocation after the first records
};

bool ViewText(Cursor& c, std::string_view& out) {
    std::uint32_t len = 0;
    if (!c.Length(len) || len > wire::kMaxStringBytes || !c.Need(len)) return false;
    out = std::string_view(reinterpret_cast<const char*>(c.p), len);
    c.p += len;
    return true;
}

bool ViewRead(Cursor& c, View& v) {
    if (!c.Need(2)) return false;
    v.closing = c.Word() != 0;
    if (!ViewText(c, v.body) || !c.Need(2)) return false;
    unsigned n = c.Word();
    v.lines.clear();
    for (; n > 0; --n) {
        std::string_view line;
        if (!ViewText(c, line)) return false;
        v.lines.push_back(line.substr(0, line.find('\0')));
    }
    return true;
}

// ---- reading ----

void BM_Read_CArchive(benchmark::State& state) {
    SpanFile file(Stream());
    const std::size_t before = alloccounter::Now().count;
    for (auto _ : state) {
        // Each pass starts a new archive at the first record, so building and destroying it is
        // part of the time, spread over 1000 records.
        file.rewind();
        CArchive ar(&file, CArchive::load);
        for (std::size_t i = 0; i < kRecords; ++i) {
            CMsg m;
            m.Serialize(ar);
            benchmark::DoNotOptimize(m);
        }
    }
    CountPerRecord(state, before);
}

void BM_Read_Plain(benchmark::State& state) {
    const auto* data = reinterpret_cast<const unsigned char*>(Stream().data());
    const std::size_t before = alloccounter::Now().count;
    for (auto _ : state) {
        Cursor c{data, data + Stream().size()};
        for (std::size_t i = 0; i < kRecords; ++i) {
            PlainRecord r;
            // An error here makes ReportRuns drop the run, so its time never reaches the summary.
            if (!PlainRead(c, r)) state.SkipWithError("plain decoder failed");
            benchmark::DoNotOptimize(r);
        }
    }
    CountPerRecord(state, before);
}

void BM_Read_ZeroCopyView(benchmark::State& state) {
    const auto* data = reinterpret_cast<const unsigned char*>(Stream().data());
    View v;
    const std::size_t before = alloccounter::Now().count;
    for (auto _ : state) {
        Cursor c{data, data + Stream().size()};
        for (std::size_t i = 0; i < kRecords; ++i) {
            if (!ViewRead(c, v)) state.SkipWithError("view parser failed");
            benchmark::DoNotOptimize(v);
        }
    }
    CountPerRecord(state, before);
}

void BM_Read_Memcpy(benchmark::State& state) {
    std::string out(Stream().size(), '\0');
    const std::size_t before = alloccounter::Now().count;
    for (auto _ : state) {
        std::memcpy(out.data(), Stream().data(), Stream().size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    CountPerRecord(state, before);
}

// ---- writing: one flush per record, as the links send ----

void BM_Write_CArchive(benchmark::State& state) {
    SinkFile sink;
    std::vector<CMsg>& msgs = Messages();
    const std::size_t before = alloccounter::Now().count;
    for (auto _ : state) {
        sink.bytes.clear();
        CArchive ar(&sink, CArchive::store);
        for (CMsg& m : msgs) {
            m.Serialize(ar);
            ar.Flush();
        }
        benchmark::DoNotOptimize(sink.bytes.data());
    }
    CountPerRecord(state, before);
    // Compared once after the timing, so it covers the last pass only and costs the figures
    // nothing.
    if (sink.bytes != Stream()) state.SkipWithError("CArchive wrote other bytes");
}

void BM_Write_Plain(benchmark::State& state) {
    std::string out;
    out.reserve(1u << 20);
    const std::vector<PlainRecord>& records = PlainRecords();
    const std::size_t before = alloccounter::Now().count;
    for (auto _ : state) {
        out.clear();
        for (const PlainRecord& r : records) PlainWrite(out, r);
        benchmark::DoNotOptimize(out.data());
    }
    CountPerRecord(state, before);
    if (out != Stream()) state.SkipWithError("plain writer wrote other bytes");
}

void BM_Write_Memcpy(benchmark::State& state) {
    BM_Read_Memcpy(state);
}

// Summary finds its figures by these function names: renaming a CArchive or Plain one silently
// drops its line from the summary.
BENCHMARK(BM_Read_CArchive);
BENCHMARK(BM_Read_Plain);
BENCHMARK(BM_Read_ZeroCopyView);
BENCHMARK(BM_Read_Memcpy);
BENCHMARK(BM_Write_CArchive);
BENCHMARK(BM_Write_Plain);
BENCHMARK(BM_Write_Memcpy);

// Shows the aggregates of each benchmark's repetitions and keeps every repetition's time per
// record, so that the closing summary can give min / median / max of the rounds.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    SummaryReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> shown;
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Aggregate || r.repetitions <= 1) shown.push_back(r);
            if (r.error_occurred || r.run_type == Run::RT_Aggregate) continue;
            Rounds& s = m_rounds[r.run_name.function_name];
            s.nsPerRecord.push_back(r.GetAdjustedRealTime() / kRecords);
            if (const auto it = r.counters.find("allocs/rec"); it != r.counters.end())
                s.allocs.push_back(it->second);
        }
        if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
    }
    // Rounds of the two sides are paired in the order they ran; with random interleaving each pair
    // ran close together, so a busy spell slows both sides of it alike.
    bool Summary() const {
        bool met = true;
        for (const char* dir : {"Read", "Write"}) {
            const std::string prefix = std::string("BM_") + dir + "_";
            const auto archive = m_rounds.find(prefix + "CArchive");
            const auto plain = m_rounds.find(prefix + "Plain");
            if (archive == m_rounds.end() || plain == m_rounds.end()) continue;
            const std::size_t n =
                std::min(archive->second.nsPerRecord.size(), plain->second.nsPerRecord.size());
            std::vector<double> ratios;
            for (std::size_t i = 0; i < n; ++i)
                ratios.push_back(plain->second.nsPerRecord[i] / archive->second.nsPerRecord[i]);
            std::printf("%s\n", dir);
            passmark::Print("  CArchive + CMsg", archive->second.nsPerRecord, "ns per record");
            passmark::Print("  plain baseline", plain->second.nsPerRecord, "ns per record");
            met &= passmark::Report("  speed ratio (plain / CArchive)", ratios, "", kSpeedGoal);
            const double ours = passmark::SpreadOf(archive->second.allocs).median;
            const double theirs = passmark::SpreadOf(plain->second.allocs).median;
            // Reading must allocate less than the plain decoder; writing allocates nothing on either
            // side but the archive's one buffer for every 1000 records (hence the 0.01 of slack).
            const bool fewer = std::string(dir) == "Read" ? ours < theirs : ours <= theirs + 0.01;
            std::printf("  allocations per record: %.2f vs %.2f (goal %s): %s\n", ours, theirs,
                        std::string(dir) == "Read" ? "fewer" : "no more", fewer ? "met" : "missed");
            met &= fewer;
        }
        std::printf("goals %s\n", met ? "met" : "missed");
        return met;
    }

private:
    static constexpr passmark::Goal kSpeedGoal{1.0, passmark::Better::Higher, 0.05};
    struct Rounds {
        std::vector<double> nsPerRecord;
        std::vector<double> allocs;
    };
    std::map<std::string, Rounds> m_rounds;
};

}  // namespace

// Without flags of its own it runs 15 interleaved rounds of every benchmark.
int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=15";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    if (std::none_of(args.begin() + 1, args.end(),
                     [](const char* a) { return std::strncmp(a, "--benchmark_repetitions", 23) == 0; })) {
        args.push_back(repetitions.data());
        args.push_back(interleave.data());
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const bool met = reporter.Summary();
    benchmark::Shutdown();
    return met ? 0 : 1;
}
