#pragma once
// The record layout as plain bytes, for code that cannot block (the local peer) and for checking
// the archive against an independent reader. Same layout and bounds as CArchive + CMsg.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/WireFormat.h"

namespace record {

struct Record {
    bool closing{false};
    std::string body;
    std::vector<std::string> lines;  // each cut at its first NUL, as the client reads them
    friend bool operator==(const Record&, const Record&) = default;
};

// Appends the wire form of r to out (shortest length forms, as the client writes).
void Encode(const Record& r, std::string& out);
std::string Encode(const Record& r);

// Incremental reader: feed bytes as they arrive, take complete records.
class Decoder {
public:
    enum class Status { NeedMore, Ok, Error };
    // Appends bytes to the pending input.
    void Feed(std::string_view bytes);
    // Ok: *out holds the next record and its bytes are consumed. NeedMore: nothing consumed.
    // Error: a bound was exceeded or the layout cannot be read; the stream is unusable.
    Status Next(Record* out);
    std::size_t Pending() const { return m_input.size() - m_pos; }
    // Entries of the unfinished record already read (each holds memory beyond its bytes).
    std::size_t PartialEntries() const { return m_partial.lines.size(); }

private:
    enum class Stage { Flag, Body, Count, Entries, Done };
    bool Has(std::size_t at, std::size_t n) const;
    std::uint32_t Word(std::size_t at) const;
    std::uint32_t Dword(std::size_t at) const;
    Status Length(std::size_t& at, std::uint64_t& len, bool* wide) const;
    Status String(std::string* out, bool toZero);
    Status Step();

    std::string m_input;
    std::size_t m_pos{0};   // start of the record being read; bytes before it are consumed
    std::size_t m_scan{0};  // how far that record has been read, so a refeed does not start over
    Stage m_stage{Stage::Flag};
    Record m_partial;
    std::uint32_t m_left{0};                        // entries still to read
    std::uint32_t m_budget{wire::kMaxRecordBytes};  // what the record's texts and entries may still cost
    bool m_failed{false};
};

}  // namespace record
