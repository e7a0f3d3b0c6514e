#include "framework/core/Cp932.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

// Both directions run one iconv call over the whole input in the common case. iconv stops at the
// first byte it cannot take (EILSEQ) or at a truncated sequence at the end (EINVAL); we then
// write the replacement ourselves, step over the bad bytes and let iconv go on from there.
namespace cp932 {
namespace {

// One cached descriptor per direction and thread (iconv descriptors carry state). Should glibc's
// conversion modules be missing, every non-ASCII character is treated as unconvertible.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }  // NOLINT(performance-no-int-to-ptr)
    iconv_t get() const { return m_cd; }

private:
    iconv_t m_cd;
};

Converter& Decoder() {
    thread_local Converter c("UTF-8", "CP932");
    return c;
}

Converter& Encoder() {
    thread_local Converter c("CP932", "UTF-8");
    return c;
}

bool IsAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

constexpr bool IsTrailByte(unsigned char b) {
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// Runs `conv` over `in` into a buffer of outBound bytes per input byte. At each place iconv cannot
// convert, bad(in, at, repl) sets the replacement and returns how many bytes to skip (>= 1).
template <typename Bad>
std::string Convert(Converter& conv, std::string_view in, std::size_t outBound, Bad bad) {
    std::string out;
    out.resize(in.size() * outBound + 4);
    std::size_t inPos = 0;
    std::size_t outPos = 0;
    if (conv.ok()) iconv(conv.get(), nullptr, nullptr, nullptr, nullptr);
    while (inPos < in.size()) {
        char* src = const_cast<char*>(in.data() + inPos);  // iconv does not write through it
        std::size_t srcLeft = in.size() - inPos;
        char* dst = out.data() + outPos;
        std::size_t dstLeft = out.size() - outPos;
        std::size_t rc = static_cast<std::size_t>(-1);
        int err = EILSEQ;
        if (conv.ok()) {
            rc = iconv(conv.get(), &src, &srcLeft, &dst, &dstLeft);
            err = errno;
        }
        inPos = static_cast<std::size_t>(src - in.data());
        outPos = static_cast<std::size_t>(dst - out.data());
        if (rc != static_cast<std::size_t>(-1)) break;
        if (err == E2BIG) {  // not expected with the bounds below; grow and go on
            out.resize(out.size() * 2 + 16);
            continue;
        }
        std::string repl;
        if (!conv.ok() && static_cast<unsigned char>(in[inPos]) < 0x80) {
            repl = in[inPos++];  // without iconv, ASCII still passes
        } else {
            inPos += bad(in, inPos, repl);
        }
        if (out.size() - outPos < repl.size() + 4) out.resize(out.size() + repl.size() + 16);
        repl.copy(out.data() + outPos, repl.size());
        outPos += repl.size();
        if (conv.ok()) iconv(conv.get(), nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(outPos);
    return out;
}

// Length of the UTF-8 sequence at `at` if valid (> 0), else minus the length of its maximal
// invalid prefix (so that one '?' replaces one broken sequence).
int Utf8Sequence(std::string_view s, std::size_t at, char32_t* pCode = nullptr) {
    const auto b0 = static_cast<unsigned char>(s[at]);
    if (b0 < 0x80) {
        if (pCode) *pCode = b0;
        return 1;
    }
    int len = 0;
    char32_t code = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        code = b0 & 0x1Fu;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        code = b0 & 0x0Fu;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        code = b0 & 0x07u;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return -1;
    }
    for (int i = 1; i < len; ++i) {
        const std::size_t p = at + static_cast<std::size_t>(i);
        if (p >= s.size()) return -i;
        const auto b = static_cast<unsigned char>(s[p]);
        if (b < lo || b > hi) return -i;
        lo = 0x80;
        hi = 0xBF;
        code = (code << 6) | (b & 0x3Fu);
    }
    if (pCode) *pCode = code;
    return len;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

// glibc's CP932 rejects exactly the bytes we replace: 0x80, 0xA0, 0xFD-0xFF, a lead byte at the
// end, a lead byte without a trail byte, and an unassigned pair. As in the WHATWG decoder, a bad
// pair whose second byte is ASCII costs only the lead byte, so the ASCII character still shows.
std::string ToUtf8(std::string_view bytes) {
    if (IsAscii(bytes)) return std::string(bytes);
    // Output per input byte: at most 3 (a single-byte katakana becomes 3 bytes of UTF-8).
    return Convert(Decoder(), bytes, 3,
                   [](std::string_view in, std::size_t at, std::string& repl) -> std::size_t {
                       repl = "\xEF\xBF\xBD";
                       const auto b = static_cast<unsigned char>(in[at]);
                       if (!IsLeadByte(b) || at + 1 >= in.size()) return 1;
                       const auto t = static_cast<unsigned char>(in[at + 1]);
                       return (IsTrailByte(t) && t >= 0x80) ? 2 : 1;
                   });
}

std::string FromUtf8(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    // Output per input byte: at most 1 (every UTF-8 sequence gives no more bytes than it has).
    return Convert(Encoder(), utf8, 1,
                   [](std::string_view in, std::size_t at, std::string& repl) -> std::size_t {
                       repl = "?";
                       const int n = Utf8Sequence(in, at);
                       return static_cast<std::size_t>(n > 0 ? n : -n);
                   });
}

std::string FromUtf16(std::u16string_view units) {
    // In slices, so that a long wide text from a peer never needs three times its size at once.
    constexpr std::size_t kSlice = std::size_t{16} * 1024;
    std::string out;
    std::string utf8;
    for (std::size_t start = 0; start < units.size();) {
        std::size_t end = std::min(units.size(), start + kSlice);
        if (end < units.size() && units[end - 1] >= 0xD800 && units[end - 1] <= 0xDBFF)
            ++end;  // keep a pair whole
        utf8.clear();
        for (std::size_t i = start; i < end; ++i) {
            const char16_t u = units[i];
            if (u >= 0xD800 && u <= 0xDBFF && i + 1 < end && units[i + 1] >= 0xDC00 &&
                units[i + 1] <= 0xDFFF) {
                AppendUtf8(utf8,
                           0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00u));
                ++i;
            } else if (u >= 0xD800 && u <= 0xDFFF) {
                utf8 += '?';  // lone surrogate
            } else {
                AppendUtf8(utf8, u);
            }
        }
        out += FromUtf8(utf8);
        start = end;
    }
    return out;
}

std::u16string ToUtf16(std::string_view bytes) {
    const std::string utf8 = ToUtf8(bytes);
    std::u16string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t c = 0xFFFD;
        const int n = Utf8Sequence(utf8, i, &c);
        if (n <= 0) {  // cannot happen for iconv's output; stay safe
            c = 0xFFFD;
            i += static_cast<std::size_t>(-n);
        } else {
            i += static_cast<std::size_t>(n);
        }
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::size_t PrefixWithoutSplit(std::string_view bytes, std::size_t maxBytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t n =
            (IsLeadByte(static_cast<unsigned char>(bytes[i])) && i + 1 < bytes.size()) ? 2 : 1;
        if (i + n > maxBytes) break;
        i += n;
    }
    return i;
}

}  // namespace cp932
