/*
 * Builds the byte strings and expected records that the record tests share. A record is a 16-bit
 * close flag, a length-prefixed body, an entry count and then length-prefixed entries, with
 * numbers in little-endian order. The main table runs from generated bodies and counts at the
 * prefix thresholds, through hand-written records, to forms that are only read. A second table
 * sits on both sides of the budget limit. Both are built on first use and then handed out by
 * reference.
 */
#include "WireCases.h"

#include <cctype>

namespace wirecases {

std::string BodyBytes(std::size_t n) {
    std::string s(n, 'x');
    // The letters wrap after 26, so a lost or shifted piece of a long body shows up in a
    // comparison. At n = 300 the last byte has index 299, and 299 % 26 = 13 gives 'n'.
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
    return s;
}

namespace {

Case BodyOfLength(std::size_t n, const char* prefix) {
    record::Record r;
    r.body = BodyBytes(n);
    return {"body " + std::to_string(n), Hex("0000") + Hex(prefix) + r.body + Hex("0000"), r, true};
}

Case CountOf(std::size_t n, const char* prefix) {
    record::Record r;
    r.lines.assign(n, std::string());
    // An empty entry is a single zero length byte, so n entries are n zero bytes.
    return {"count " + std::to_string(n), Hex("0000 00") + Hex(prefix) + std::string(n, '\0'), r, true};
}

// Order matters: the socket test takes the 70 000-byte body by its index, 7, so new cases must not
// go before it.
std::vector<Case> Build() {
    std::vector<Case> cases;
    // String prefixes of the body at each threshold.
    const std::pair<std::size_t, const char*> strings[] = {{0, "00"},
                                                           {254, "FE"},
                                                           {255, "FF FF00"},
                                                           {300, "FF 2C01"},
                                                           {65533, "FF FDFF"},
                                                           {65534, "FF FFFF FEFF0000"},
                                                           {65535, "FF FFFF FFFF0000"},
                                                           {70000, "FF FFFF 70110100"}};
    // Up to 254 the length is one byte. FF announces a 16-bit length, as in FF 2C01 for 300
    // (0x012C), and FF FFFF a 32-bit one. 65534 already needs the 32-bit form, because FF FEFF is
    // the marker for wide text.
    for (auto [n, p] : strings) cases.push_back(BodyOfLength(n, p));
    // Count prefixes; the list's short form reaches one further than the string's. The last is the
    // largest count read, its empty entries filling the record's budget.
    const std::pair<std::size_t, const char*> counts[] = {{0, "0000"},
                                                          {254, "FE00"},
                                                          {255, "FF00"},
                                                          {300, "2C01"},
                                                          {65533, "FDFF"},
                                                          {65534, "FEFF"},
                                                          {65535, "FFFF FFFF0000"},
                                                          {70000, "FFFF 70110100"},
                                                          {1u << 20, "FFFF 00001000"}};
    // A count starts as a 16-bit number with no one-byte form, and only FFFF leads to the 32-bit
    // form. 65534 therefore still fits in two bytes, while 65535 has to be widened.
    for (auto [n, p] : counts) cases.push_back(CountOf(n, p));

    cases.push_back({"greeting", Hex("0000 06 766572663031 0000"), {false, "verf01", {}}, true});
    cases.push_back({"server close", Hex("0100 00 0000"), {true, "", {}}, true});
    cases.push_back({"chat line", Hex("0000 0A 6162633A2068656C6C6F 0000"), {false, "abc: hello", {}}, true});
    // The length counts bytes, not characters: 3 ASCII bytes and 10 double-byte characters make
    // 23, or 0x17.
    cases.push_back({"leave notice",
                     Hex("0100 17 616263 82B3 82F1 82AA 91DE 8F6F 82B5 82DC 82B5 82BD 8142 0000"),
                     {true, Hex("616263 82B3 82F1 82AA 91DE 8F6F 82B5 82DC 82B5 82BD 8142"), {}},
                     true});
    cases.push_back({"peer lines", Hex("0000 00 0200 03616263 026465"), {false, "", {"abc", "de"}}, true});
    // A body keeps its zero bytes; the writer sends them as they are.
    cases.push_back(
        {"body with zero", Hex("0000 03 610062 0000"), {false, std::string("a\0b", 3), {}}, true});

    // What only the reader accepts.
    cases.push_back({"close flag 02 00", Hex("0200 00 0000"), {true, "", {}}, false});
    // The flag is 256 here with a zero low byte, so a reader that tested the first byte alone
    // would miss the close.
    cases.push_back({"close flag 00 01", Hex("0001 00 0000"), {true, "", {}}, false});
    cases.push_back({"16-bit length form", Hex("0000 FF0300 616263 0000"), {false, "abc", {}}, false});
    cases.push_back(
        {"32-bit length form", Hex("0000 FFFFFF03000000 616263 0000"), {false, "abc", {}}, false});
    cases.push_back({"32-bit count form", Hex("0000 00 FFFF01000000 0161"), {false, "", {"a"}}, false});
    // After the marker the length counts 16-bit units, so 02 is followed by four bytes. The
    // expected text is the code page 932 form.
    cases.push_back({"wide text", Hex("0000 FFFEFF 02 41004200 0000"), {false, "AB", {}}, false});
    cases.push_back({"wide text, long length",
                     Hex("0000 FFFEFF FFFFFF02000000 41004200 0000"),
                     {false, "AB", {}},
                     false});
    // The text ends at the zero unit, but all three units must be consumed, or 4200 would be read
    // as the entry count.
    cases.push_back(
        {"wide text cut at zero unit", Hex("0000 FFFEFF 03 41000000 4200 0000"), {false, "A", {}}, false});
    // Hiragana a (U+3042) is 82 A0; an emoji's surrogate pair has no code page 932 form.
    cases.push_back({"wide text converted",
                     Hex("0000 FFFEFF 03 4230 3DD8 00DE 0000"),
                     {false, Hex("82A0 3F"), {}},
                     false});
    cases.push_back({"empty wide text", Hex("0000 FFFEFF 00 0000"), {false, "", {}}, false});
    // Unlike a body, an entry stops at its first zero byte. Its three bytes are still taken, so
    // the next entry starts at 02.
    cases.push_back(
        {"entry cut at zero byte", Hex("0000 00 0200 03610062 026465"), {false, "", {"a", "de"}}, false});
    cases.push_back({"wide entry", Hex("0000 00 0100 FFFEFF 01 6100"), {false, "", {"a"}}, false});
    return cases;
}

}  // namespace

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    // The index keeps names unique even if two differ only in signs that become underscores.
    // "close flag 02 00" turns into 23_close_flag_02_00.
    std::string n = std::to_string(info.index) + "_" + info.param.name;
    for (char& ch : n)
        if (std::isalnum(static_cast<unsigned char>(ch)) == 0) ch = '_';
    return n;
}

const std::vector<Case>& All() {
    static const std::vector<Case> cases = Build();
    return cases;
}

// 16 MiB of text and 16 bytes per entry, one entry's 16 bytes on top: the full text fits as the
// body beside one empty entry, or as the one entry.
const std::vector<BudgetCase>& BudgetCases() {
    static const std::vector<BudgetCase> cases = [] {
        const std::size_t full = 16u << 20;
        auto text = [](std::size_t n) {  // the 32-bit length form, then n bytes
            std::string s = Hex("FF FFFF");
            // Lowest byte first: 16 MiB is 0x01000000 and is written 00 00 00 01.
            for (int i = 0; i < 4; ++i) s += static_cast<char>(n >> (8 * i) & 0xFF);
            return s + std::string(n, 'x');
        };
        const std::string flag = Hex("0000");
        const std::string oneMi = Hex("FFFF 00001000") + std::string(1u << 20, '\0');
        // The limit is 16777216 + 16 = 16777232. A full body with one empty entry meets it
        // exactly, and a one-byte entry goes over by 1. 1 Mi empty entries cost 16777216, which
        // leaves room for 16 bytes of body but not 17.
        return std::vector<BudgetCase>{
            {"full body, one empty entry", flag + text(full) + Hex("0100 00"), true},
            {"full body, two empty entries", flag + text(full) + Hex("0200 00 00"), false},
            {"full body, one entry of a byte", flag + text(full) + Hex("0100 0161"), false},
            {"one entry of the full text", flag + Hex("00 0100") + text(full), true},
            {"1 Mi empty entries after 16 bytes of body", flag + Hex("10") + std::string(16, 'b') + oneMi,
             true},
            {"1 Mi empty entries after 17 bytes of body", flag + Hex("11") + std::string(17, 'b') + oneMi,
             false},
        };
    }();
    return cases;
}

}  // namespace wirecases
