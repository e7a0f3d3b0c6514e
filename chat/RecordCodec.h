#pragma once
// The record layout as plain bytes, for code that cannot block (the local peer) and for checking
// the archive against an independent reader. Same layout and bounds as CArchive + CMsg.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

private:
    std::string m_input;
    std::size_t m_pos{0};
    bool m_failed{false};
};

}  // namespace record
