#pragma once
// The one definition of the record stream's length forms and of what a reader accepts. The archive
// (framework/core/) and the plain codec (chat/) both read and write by these.
//
// String prefix, L = byte count of the text:
//   L <= 0xFE                   [L]
//   L <= 0xFFFD                 [FF][L as 2 bytes LE]
//   else                        [FF][FF FF][L as 4 bytes LE]
//   wide text (read only)       [FF][FE FF] then a length n in code units by the two rows above,
//                               then 2n bytes of UTF-16LE
// Count prefix, N = entries:
//   N <= 0xFFFE                 [N as 2 bytes LE]
//   else                        [FF FF][N as 4 bytes LE]
#include <cstdint>

namespace wire {

inline constexpr std::uint8_t kByteEscape = 0xFF;        // a string's one-byte form ends below it
inline constexpr std::uint16_t kWideMarker = 0xFFFE;     // after kByteEscape: a UTF-16 text follows
inline constexpr std::uint16_t kWordEscape = 0xFFFF;     // a 32-bit number follows
inline constexpr std::uint32_t kStringWordMax = 0xFFFD;  // longest text with a 16-bit length
inline constexpr std::uint32_t kCountWordMax = 0xFFFE;   // largest count in 16 bits

// Reader bounds. A declared length or count above them fails the read before anything is
// allocated for it. A wide text counts its 2n bytes of UTF-16.
inline constexpr std::uint32_t kMaxStringBytes = 16u * 1024 * 1024;
inline constexpr std::uint32_t kMaxCount = 1024u * 1024;
// What one record may cost: its texts (body and all entries, as declared on the wire) and
// kEntryCost for every entry, charged when the count is read, since an entry holds memory even
// when empty. A record of many short entries so stays within about twice its budget, and the
// largest count (kMaxCount empty entries) just fits. One entry's cost comes on top of the text
// budget, so that a text of the full kMaxStringBytes still fits as the one entry a peer sends.
inline constexpr std::uint32_t kEntryCost = 16;
inline constexpr std::uint32_t kMaxRecordTextBytes = kMaxStringBytes;
inline constexpr std::uint32_t kMaxRecordBytes = kMaxRecordTextBytes + kEntryCost;
static_assert(std::uint64_t{kMaxCount} * kEntryCost <= kMaxRecordBytes);

}  // namespace wire
