#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <thread>
#include <vector>

#include "framework/core/Cp932.h"
#include "tests/support/Hex.h"

namespace {

// Characters whose code page 932 form and Unicode form map to each other both ways.
struct RoundTrip {
    const char* cp932;  // hex
    const char* utf8;
};

const RoundTrip kRoundTrips[] = {
    {"81 60", "\uFF5E"},      // wave dash: the Windows table's fullwidth tilde
    {"81 61", "\u2225"},      // parallel to
    {"81 7C", "\uFF0D"},      // fullwidth hyphen-minus
    {"5C", "\\"},             // backslash, not yen
    {"7E", "~"},              // tilde, not overline
    {"87 40", "\u2460"},      // NEC row 13: circled one
    {"FA 40", "\u2170"},      // IBM extension: small roman numeral one
    {"FA 5C", "\u7E8A"},      // IBM extension kanji
    {"CC A7 B2 D9", "ﾌｧｲﾙ"},  // half-width katakana
    {"82 B3 82 F1", "さん"},
    {"81 8A", "♀"},
};

TEST(Cp932, RoundTripTable) {
    for (const auto& c : kRoundTrips) {
        const std::string bytes = Hex(c.cp932);
        EXPECT_EQ(cp932::ToUtf8(bytes), c.utf8) << c.cp932;
        EXPECT_EQ(cp932::FromUtf8(c.utf8), bytes) << c.cp932;
    }
}

TEST(Cp932, EmbeddedNul) {
    const std::string bytes("A\0\x82\xA0", 4);
    EXPECT_EQ(cp932::ToUtf8(bytes), std::string("A\0\u3042", 5));
    EXPECT_EQ(cp932::FromUtf8(std::string("A\0\u3042", 5)), bytes);
}

// One-way cases: what glibc's CP932 gives, recorded.
TEST(Cp932, OneWayForms) {
    // NEC-selected IBM kanji (row ED) decode to the same character as the IBM form (row FA/FB),
    // and encoding gives the IBM form.
    EXPECT_EQ(cp932::ToUtf8(Hex("ED 40")), "\u7E8A");
    EXPECT_EQ(cp932::FromUtf8("\u7E8A"), Hex("FA 5C"));
    // NEC row 13 roman numeral one is kept in row 87 when encoding.
    EXPECT_EQ(cp932::ToUtf8(Hex("87 54")), "\u2160");
    EXPECT_EQ(cp932::FromUtf8("\u2160"), Hex("87 54"));
    // glibc maps these Unicode look-alikes onto the same bytes.
    EXPECT_EQ(cp932::FromUtf8("\u301C"), Hex("81 60"));  // wave dash
    EXPECT_EQ(cp932::FromUtf8("\u2016"), Hex("81 61"));  // double vertical line
    EXPECT_EQ(cp932::FromUtf8("\u2212"), Hex("81 7C"));  // minus sign
    EXPECT_EQ(cp932::FromUtf8("\u00A5"), Hex("5C"));     // yen sign
    // User-defined area: private use.
    EXPECT_EQ(cp932::ToUtf8(Hex("F0 40")), "\uE000");
}

// "SHIFT_JIS" in glibc is the JIS table, which differs from the Windows one: 81 60 is U+301C there.
TEST(Cp932, ShiftJisWouldHaveDiffered) {
    iconv_t cd = iconv_open("UTF-8", "SHIFT_JIS");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));  // NOLINT(performance-no-int-to-ptr): iconv's error value
    std::string in = Hex("81 60");
    char out[8] = {};
    char* src = in.data();
    char* dst = out;
    std::size_t srcLeft = in.size();
    std::size_t dstLeft = sizeof out;
    ASSERT_NE(iconv(cd, &src, &srcLeft, &dst, &dstLeft), static_cast<std::size_t>(-1));
    iconv_close(cd);
    EXPECT_EQ(std::string(out, static_cast<std::size_t>(dst - out)), "\u301C");
    EXPECT_EQ(cp932::ToUtf8(Hex("81 60")), "\uFF5E");
}

struct Invalid {
    const char* cp932;
    const char* utf8;
};

// Bad input becomes U+FFFD, and what follows still decodes.
TEST(Cp932, InvalidBytesBecomeReplacement) {
    const Invalid cases[] = {
        {"41 81", "A\uFFFD"},  // lone lead byte at the end
        {"81", "\uFFFD"},
        {"FC", "\uFFFD"},
        {"81 20 41", "\uFFFD A"},       // lead byte, then a byte that is no trail byte
        {"81 FD 41", "\uFFFD\uFFFDA"},  // trail out of range: both bad, both replaced
        {"85 40 41", "\uFFFD@A"},       // unassigned pair with an ASCII second byte
        {"85 9F 41", "\uFFFDA"},        // unassigned pair with a non-ASCII second byte
        {"80 41", "\uFFFDA"},
        {"A0 41", "\uFFFDA"},
        {"FD 41", "\uFFFDA"},
        {"FE 41", "\uFFFDA"},
        {"FF 41", "\uFFFDA"},
        {"82 A0 FF 82 A0", "\u3042\uFFFD\u3042"},
        {"FF FF FF", "\uFFFD\uFFFD\uFFFD"},
        {"CC A7 80 B2 D9", "ﾌｧ\uFFFDｲﾙ"},
    };
    for (const auto& c : cases) EXPECT_EQ(cp932::ToUtf8(Hex(c.cp932)), c.utf8) << c.cp932;
}

TEST(Cp932, TruncatedInputIsNeverOverread) {
    // A view that ends inside a double-byte character: the byte after it must not be read.
    const std::string buffer = Hex("82 A0 82 A2");
    EXPECT_EQ(cp932::ToUtf8(std::string_view(buffer.data(), 3)), "\u3042\uFFFD");
    EXPECT_EQ(cp932::ToUtf16(std::string_view(buffer.data(), 3)), u"\u3042\uFFFD");
}

TEST(Cp932, UnencodableAndInvalidUtf8BecomeQuestionMark) {
    struct Case {
        std::string utf8;
        const char* cp932;
    };
    const Case cases[] = {
        {"a\U0001F600b", "61 3F 62"},  // emoji
        {"\u00E9", "3F"},              // é has no code page 932 form
        {"\xFF"
         "a",
         "3F 61"},           // not UTF-8
        {"\xE3\x81", "3F"},  // truncated sequence at the end: one '?'
        {"\xE3\x81"
         "a",
         "3F 61"},
        {"\xC0\x80", "3F 3F"},         // overlong
        {"\xED\xA0\x80", "3F 3F 3F"},  // encoded surrogate
        {"\x80", "3F"},
        {"\uFFFD", "3F"},
        {"\u3042\U0001F600\u3044", "82 A0 3F 82 A2"},
    };
    for (const auto& c : cases) EXPECT_EQ(cp932::FromUtf8(c.utf8), Hex(c.cp932)) << c.cp932;
}

TEST(Cp932, Utf16) {
    EXPECT_EQ(cp932::ToUtf16(Hex("82 A0 41 CC")), u"\u3042A\uFF8C");
    EXPECT_EQ(cp932::ToUtf16(Hex("FF")), u"\uFFFD");
    EXPECT_EQ(cp932::FromUtf16(u"\u3042A\uFF8C"), Hex("82 A0 41 CC"));
    EXPECT_EQ(cp932::FromUtf16(u"a\U0001F600b"), "a?b");  // a pair without a code page 932 form
    const char16_t lone[] = {u'a', 0xD800, u'b', 0xDC00, 0};
    EXPECT_EQ(cp932::FromUtf16(lone), "a?b?");
    const char16_t leadAtEnd[] = {u'a', 0xD83D, 0};
    EXPECT_EQ(cp932::FromUtf16(leadAtEnd), "a?");
}

TEST(Cp932, LongUtf16KeepsPairsWholeAcrossSlices) {
    // Long texts are converted in slices; a pair at any slice edge is still one character.
    for (std::size_t before : {16383u, 16384u, 32767u}) {
        std::u16string text(before, u'a');
        text += u"\U0001F600\u3042";
        const std::string got = cp932::FromUtf16(text);
        EXPECT_EQ(got, std::string(before, 'a') + "?" + Hex("82 A0")) << before;
    }
}

TEST(Cp932, AsciiAndEmpty) {
    EXPECT_EQ(cp932::ToUtf8(""), "");
    EXPECT_EQ(cp932::FromUtf8(""), "");
    EXPECT_EQ(cp932::ToUtf8("plain ascii"), "plain ascii");
    EXPECT_EQ(cp932::FromUtf8("plain ascii"), "plain ascii");
}

TEST(Cp932, PrefixWithoutSplit) {
    const std::string s = Hex("41 82 A0 42 82");  // A, あ, B, lone lead at the end
    const std::size_t expected[] = {0, 1, 1, 3, 4, 5, 5};
    for (std::size_t max = 0; max < 7; ++max)
        EXPECT_EQ(cp932::PrefixWithoutSplit(s, max), expected[max]) << max;
    EXPECT_EQ(cp932::PrefixWithoutSplit(Hex("CC A7"), 1), 1u);  // half-width katakana is one byte
}

// A strict UTF-8 check, independent of the code under test.
bool IsValidUtf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const std::size_t n = b < 0x80                   ? 1
                              : (b >= 0xC2 && b <= 0xDF) ? 2
                              : (b >= 0xE0 && b <= 0xEF) ? 3
                              : (b >= 0xF0 && b <= 0xF4) ? 4
                                                         : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        }
        i += n;
    }
    return true;
}

// Every two-byte input, followed by a space (never a second byte): the output is valid UTF-8, the
// space survives, and encoding the output again gives bytes that decode to the same text (unless
// it holds U+FFFD, which becomes '?').
TEST(Cp932, EveryBytePairDecodesSafely) {
    int bad = 0;
    for (unsigned a = 0; a < 256; ++a) {
        for (unsigned b = 0; b < 256; ++b) {
            const std::string in{static_cast<char>(a), static_cast<char>(b), ' '};
            const std::string out = cp932::ToUtf8(in);
            const bool ok =
                IsValidUtf8(out) && !out.empty() && out.back() == ' ' &&
                (out.find("\uFFFD") != std::string::npos || cp932::ToUtf8(cp932::FromUtf8(out)) == out);
            if (!ok && ++bad < 10) ADD_FAILURE() << std::hex << a << ' ' << b;
        }
    }
    EXPECT_EQ(bad, 0);
}

TEST(Cp932, IndependentPerThread) {
    std::vector<std::thread> threads;
    std::vector<int> ok(4, 0);
    for (std::size_t t = 0; t < ok.size(); ++t) {
        threads.emplace_back([&ok, t] {
            for (int i = 0; i < 500; ++i) {
                if (cp932::ToUtf8(Hex("CC A7 B2 D9 FF")) != "ﾌｧｲﾙ\uFFFD") return;
                if (cp932::FromUtf8("ﾌｧｲﾙ\U0001F600") != Hex("CC A7 B2 D9 3F")) return;
            }
            ok[t] = 1;
        });
    }
    for (auto& th : threads) th.join();
    for (int v : ok) EXPECT_EQ(v, 1);
}

}  // namespace
