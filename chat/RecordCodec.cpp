/*
 * Turns records into bytes and bytes back into records without waiting for input. Encoding appends
 * the flag, body, count and entries to a string. Decoding can be resumed: Feed appends to one
 * buffer, and Next runs Step from stage to stage until a record is complete, the input runs short
 * or a bound fails. m_scan marks how far the current record has been read, while m_pos catches up
 * once that record is complete. A record starts with a full budget that its texts and entries use
 * up, and an error is permanent.
 */
#include "chat/RecordCodec.h"

#include <algorithm>
#include <cstring>

#include "framework/core/Cp932.h"
#include "framework/core/WireFormat.h"

namespace record {
namespace {

void PutWord(std::string& out, std::uint32_t w) {
    out += static_cast<char>(w & 0xFF);
    out += static_cast<char>((w >> 8) & 0xFF);
}

void PutDword(std::string& out, std::uint32_t dw) {
    PutWord(out, dw & 0xFFFF);
    PutWord(out, dw >> 16);
}

// A 300-byte text gets the escape byte and then the word 2C 01, low byte first; the text itself
// follows with no terminator.
void PutString(std::string& out, std::string_view s) {
    const auto n = static_cast<std::uint32_t>(s.size());
    if (n < wire::kByteEscape) {
        out += static_cast<char>(n);
    } else {
        out += static_cast<char>(wire::kByteEscape);
        if (n <= wire::kStringWordMax) {
            PutWord(out, n);
        } else {
            PutWord(out, wire::kWordEscape);
            PutDword(out, n);
        }
    }
    out.append(s);
}

}  // namespace

void Encode(const Record& r, std::string& out) {
    PutWord(out, r.closing ? 1 : 0);
    PutString(out, r.body);
    const auto n = static_cast<std::uint32_t>(r.lines.size());
    if (n <= wire::kCountWordMax) {
        PutWord(out, n);
    } else {
        PutWord(out, wire::kWordEscape);
        PutDword(out, n);
    }
    for (const std::string& line : r.lines) PutString(out, line);
}

std::string Encode(const Record& r) {
    std::string out;
    Encode(r, out);
    return out;
}

void Decoder::Feed(std::string_view bytes) {
    if (m_failed) return;
    // Drop what earlier records used once it outweighs what is still pending.
    if (m_pos == m_input.size()) {
        // m_scan lies between m_pos and the end of the input, so it equals m_pos here and no
        // half-read record is lost.
        m_input.clear();
        m_scan = m_pos = 0;
    } else if (m_pos >= std::size_t{64} * 1024 && m_pos >= m_input.size() / 2) {
        // The erase moves hardly more bytes than it drops, so small records do not each cause a
        // copy. m_scan shifts along: with m_pos 70000 and m_scan 70010, it becomes 10.
        m_input.erase(0, m_pos);
        m_scan -= m_pos;
        m_pos = 0;
    }
    m_input.append(bytes);
}

bool Decoder::Has(std::size_t at, std::size_t n) const {
    // Subtracting cannot wrap as at + n could, but it needs at to be no greater than the input
    // size; callers advance only past bytes already checked.
    return m_input.size() - at >= n;
}

std::uint32_t Decoder::Word(std::size_t at) const {
    // The cast to unsigned char keeps a byte such as FF from being sign-extended over the upper
    // bits.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(m_input[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(m_input[at + 1])) << 8;
}

std::uint32_t Decoder::Dword(std::size_t at) const {
    return Word(at) | Word(at + 2) << 16;
}

// Reads one length at `at` the way the archive does: [b] or [FF][w] or [FF][FF FF][dw]. Sets *wide
// for the marker [FF][FE FF]; where a wide text's length is expected the marker is an error.
Decoder::Status Decoder::Length(std::size_t& at, std::uint64_t& len, bool* wide) const {
    if (!Has(at, 1)) return Status::NeedMore;
    const auto b = static_cast<unsigned char>(m_input[at]);
    if (b != wire::kByteEscape) {
        len = b;
        at += 1;
        return Status::Ok;
    }
    if (!Has(at, 3)) return Status::NeedMore;
    const std::uint32_t w = Word(at + 1);
    if (w == wire::kWideMarker) {
        if (wide == nullptr) return Status::Error;
        *wide = true;
        at += 3;
        return Status::Ok;
    }
    if (w != wire::kWordEscape) {
        len = w;
        at += 3;
        return Status::Ok;
    }
    if (!Has(at, 7)) return Status::NeedMore;
    len = Dword(at + 3);
    at += 7;
    return Status::Ok;
}

// One string at m_scan into *out (with toZero, only its bytes before the first zero byte); on Ok, m_scan is
// past it and its declared size is charged to the record's budget. A bound is checked as soon as the length
// is known, before its bytes are there.
Decoder::Status Decoder::String(std::string* out, bool toZero) {
    // Works on a copy of m_scan, so a NeedMore leaves the position at the length, which is read
    // again after the next Feed.
    std::size_t at = m_scan;
    std::uint64_t len = 0;
    bool wide = false;
    Status st = Length(at, len, &wide);
    if (st != Status::Ok) return st;
    std::uint64_t bytes = len;
    if (wide) {
        st = Length(at, len, nullptr);
        if (st != Status::Ok) return st;
        // len counts UTF-16 units here. The 64-bit product matters: 80000000 hex units make
        // 100000000 hex bytes, which would wrap to 0 in 32 bits and pass the bound.
        bytes = 2 * len;
    }
    if (bytes > wire::kMaxStringBytes || bytes > m_budget) return Status::Error;
    if (!Has(at, bytes)) return Status::NeedMore;
    const char* p = m_input.data() + at;
    if (wide) {
        std::u16string units;
        for (std::size_t i = 0; i < len; ++i) {
            const auto u = static_cast<char16_t>(static_cast<unsigned char>(p[2 * i]) |
                                                 static_cast<unsigned char>(p[2 * i + 1]) << 8);
            // A wide text ends at its first zero unit whatever toZero says; the bytes after it are
            // still skipped and charged below.
            if (u == 0) break;
            units += u;
        }
        *out = cp932::FromUtf16(units);
    } else {
        const auto n = static_cast<std::size_t>(bytes);
        const void* zero = toZero ? std::memchr(p, 0, n) : nullptr;
        out->assign(p, zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - p) : n);
    }
    m_budget -= static_cast<std::uint32_t>(bytes);
    m_scan = at + static_cast<std::size_t>(bytes);
    return Status::Ok;
}

Decoder::Status Decoder::Step() {
    switch (m_stage) {
        case Stage::Flag:
            if (!Has(m_scan, 2)) return Status::NeedMore;
            m_partial.closing = Word(m_scan) != 0;
            m_scan += 2;
            m_stage = Stage::Body;
            return Status::Ok;
        case Stage::Body: {
            const Status st = String(&m_partial.body, false);
            if (st == Status::Ok) m_stage = Stage::Count;
            return st;
        }
        case Stage::Count: {
            if (!Has(m_scan, 2)) return Status::NeedMore;
            std::uint32_t n = Word(m_scan);
            std::size_t width = 2;
            if (n == wire::kWordEscape) {
                if (!Has(m_scan, 6)) return Status::NeedMore;
                n = Dword(m_scan + 2);
                width = 6;
            }
            // Dividing the budget keeps the product below from overflowing or exceeding m_budget,
            // which is unsigned and would wrap.
            if (n > wire::kMaxCount || n > m_budget / wire::kEntryCost) return Status::Error;
            m_scan += width;
            m_budget -= n * wire::kEntryCost;
            m_left = n;
            m_stage = Stage::Entries;
            return Status::Ok;
        }
        case Stage::Entries: {
            if (m_left == 0) {
                m_stage = Stage::Done;
                return Status::Ok;
            }
            std::string line;
            const Status st = String(&line, true);
            if (st != Status::Ok) return st;
            m_partial.lines.push_back(std::move(line));
            --m_left;
            return Status::Ok;
        }
        case Stage::Done:
            break;
    }
    return Status::Ok;
}

Decoder::Status Decoder::Next(Record* out) {
    if (m_failed) return Status::Error;
    while (m_stage != Stage::Done) {
        const Status st = Step();
        if (st == Status::Error) {
            m_failed = true;
            m_partial = Record{};
            return st;
        }
        if (st == Status::NeedMore) return st;
    }
    // A null out discards the record. A moved-from record has unspecified contents, hence the
    // reset before the next one.
    if (out != nullptr) *out = std::move(m_partial);
    m_partial = Record{};
    m_pos = m_scan;
    m_stage = Stage::Flag;
    m_budget = wire::kMaxRecordBytes;
    return Status::Ok;
}

}  // namespace record
