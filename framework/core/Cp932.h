#pragma once
// Code page 932 conversion (glibc iconv "CP932": the Windows table, not "SHIFT_JIS").
#include <string>
#include <string_view>

namespace cp932 {

// Invalid or truncated sequences become U+FFFD; never reads past the input.
std::string ToUtf8(std::string_view bytes);
// A character without a code page 932 form becomes '?'. Invalid UTF-8 becomes '?' as well.
std::string FromUtf8(std::string_view utf8);
// UTF-16 code units (host order); a unit without a code page 932 form, or a lone surrogate, becomes '?'.
std::string FromUtf16(std::u16string_view units);
std::u16string ToUtf16(std::string_view bytes);

// True when byte b starts a double-byte character.
constexpr bool IsLeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
// Length of the longest prefix of at most maxBytes that does not split a double-byte character.
std::size_t PrefixWithoutSplit(std::string_view bytes, std::size_t maxBytes);

}  // namespace cp932
