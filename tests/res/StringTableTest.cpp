/*
 * Checks the string table shared by the program and the framework: which ids it holds, in what
 * order, and what loading and formatting by id give. Some tests load a string and compare it,
 * either as raw code page 932 bytes or converted back to UTF-8. One walks the entries of
 * res::ProgramResources() directly, where the texts are held as UTF-8, so that a stray id or a
 * lost character shows without a load. The rest cover command prompts, ids without an entry and
 * placeholders.
 */
#include <gtest/gtest.h>

#include <set>

#include "framework/core/CString.h"
#include "framework/core/Cp932.h"
#include "framework/core/StringTable.h"
#include "res/ProgramResources.h"
#include "res/Resource.h"
#include "tests/support/CStringPrinter.h"
#include "tests/support/Hex.h"

namespace {

// A failed load is recorded without ending the test, so the loop of the caller still reaches its
// remaining ids.
CString Load(UINT id) {
    CString s;
    EXPECT_TRUE(s.LoadString(id)) << id;
    return s;
}

// The program's own strings, as code page 932 bytes.
TEST(StringTable, ProgramStringsAreByteExact) {
    struct Case {
        UINT id;
        const char* cp932;
    };
    // The retry text is broken between 0A and 83 with no blank, so the joined literal reads 0A83:
    // Hex has to take the digits in pairs and cannot count on separators.
    const Case cases[] = {
        {IDS_LEFT_ROOM,
         "82 B3 82 F1 82 AA 91 DE 8F 6F 82 B5 82 DC 82 B5 82 BD 81 42"},  // さんが退出しました。
        {IDS_ENTERED_ROOM, "82 B3 82 F1 28 81 8A 29 82 AA 93 FC 8E BA 82 B5 82 DC 82 B5 82 BD 81 42"},
        {IDS_NO_RESPONSE_RETRY,
         "83 54 81 5B 83 6F 81 5B 82 CC 94 BD 89 9E 82 AA 82 A0 82 E8 82 DC 82 B9 82 F1 0A"
         "83 8A 83 67 83 89 83 43 82 B5 82 DC 82 B7 82 A9 81 48"},
        {IDS_CLOSING_CONNECTION, "43 6C 6F 73 69 6E 67 20 63 6F 6E 6E 65 63 74 69 6F 6E"},
        {IDS_SOCKETS_INIT_FAILED,
         "57 69 6E 64 6F 77 73 20 BF B9 AF C4 82 CC 8F 89 8A FA 89 BB 82 C9 8E B8 94 73 82 B5 82 DC 82 B5 82 "
         "BD 81 42"},
        {59142, "B6 C5"},  // ｶﾅ
        {61875,
         "25 31 20 82 CC CC A7 B2 D9 82 CC 8F 49 82 ED 82 E8 82 C5 82 B7 81 42"},  // %1 のﾌｧｲﾙの終わりです。
    };
    for (const auto& c : cases) EXPECT_EQ(Load(c.id), CString(Hex(c.cp932))) << c.id;
}

TEST(StringTable, ProgramStringsAsText) {
    struct Case {
        UINT id;
        const char* utf8;
    };
    // Line feeds separate the parts of one string, and empty parts keep their place: the
    // IDR_MAINFRAME text has six line feeds and so seven parts, three of them empty.
    const Case cases[] = {
        {IDR_MAINFRAME, "mirelo\n\nMirelo\n\n\nMirelo.Document\nMirelo Document"},
        {IDS_CONNECT_OTHER_SERVER, "別のサーバーに接続しますか？"},
        {IDS_CANNOT_CONNECT, "ネットワークに接続出来ません。"},
        {IDS_DISCONNECTED, "相手側に切断されました。"},
        {57344, "mirelo"},
        {57345, "接続中"},
        {57600, "相手を変更するため退室します。\n退室"},
        {57664, "ﾌﾟﾛｸﾞﾗﾑの情報、ﾊﾞｰｼﾞｮﾝそして著作権を表示\nﾊﾞｰｼﾞｮﾝ情報"},
        {57665, "ｱﾌﾟﾘｹｰｼｮﾝを終了し、ﾌｧｲﾙの保存を指示\n終了"},
        {59136, "EXT"},
        {59137, "CAP"},
        {59138, "NUM"},
        {59139, "SCRL"},
        {59140, "上書"},
        {59141, "記録"},
        {57634, "選択範囲をｺﾋﾟｰしてｸﾘｯﾌﾟﾎﾞｰﾄﾞに保存\nｺﾋﾟｰ"},
        {57635, "選択範囲を切り取ってｸﾘｯﾌﾟﾎﾞｰﾄﾞに保存\n切り取り"},
        {57637, "ｸﾘｯﾌﾟﾎﾞｰﾄﾞの内容を貼り付け\n貼り付け"},
        {57643, "直前に行った動作を元に戻す\n元に戻す"},
        {59392, "ﾂｰﾙ ﾊﾞｰの表示/非表示\nﾂｰﾙ ﾊﾞｰの表示/非表示"},
        {59393, "ｽﾃｰﾀｽ ﾊﾞｰの表示/非表示\nｽﾃｰﾀｽ ﾊﾞｰの表示/非表示"},
        {61443, "Untitled"},
        {61700, "空のﾄﾞｷｭﾒﾝﾄの作成に失敗しました。"},
        {61704, "ｱﾌﾟﾘｹｰｼｮﾝの内部ｴﾗｰです。"},
        {61712, "整数を入力してください。"},
        {61714, "%1 から %2 迄の整数を入力してください。"},
        {61716, "%1 文字以内で入力してください。"},
    };
    for (const auto& c : cases) EXPECT_EQ(cp932::ToUtf8(Load(c.id).view()), c.utf8) << c.id;
}

// Framework ids: the ranges the table must cover, 127 ids; with the 21 program strings (of which 12
// use framework ids: title, idle text, three commands, seven indicators) the table holds 148.
TEST(StringTable, CoversTheFrameworkIdsAndNothingElse) {
    // Both ends belong to the range: {57601, 57607} stands for 7 ids and {57609, 57609} for one.
    const std::pair<UINT, UINT> frameworkRanges[] = {
        {57601, 57607}, {57609, 57609}, {57616, 57637}, {57640, 57644}, {57653, 57653}, {57680, 57681},
        {59392, 59393}, {61184, 61190}, {61202, 61203}, {61440, 61443}, {61445, 61445}, {61457, 61457},
        {61472, 61476}, {61504, 61513}, {61696, 61706}, {61712, 61721}, {61728, 61734}, {61836, 61837},
        {61840, 61842}, {61856, 61870}, {61872, 61879}, {61888, 61888},
    };
    const UINT programIds[] = {104,   128,   32100, 32101, 32102, 32103, 32104, 32105, 32106, 57344, 57345,
                               57600, 57664, 57665, 59136, 59137, 59138, 59139, 59140, 59141, 59142};
    std::set<UINT> expected(std::begin(programIds), std::end(programIds));
    std::size_t frameworkCount = 0;
    for (const auto& [first, last] : frameworkRanges) {
        for (UINT id = first; id <= last; ++id) {
            expected.insert(id);
            ++frameworkCount;
        }
    }
    EXPECT_EQ(frameworkCount, 127u);
    // 127 + 21 = 148 holds only if no id is listed twice, within the ranges or between them and
    // programIds; the set would swallow a repeat and come out smaller.
    EXPECT_EQ(expected.size(), 148u);

    const std::size_t count = res::ProgramResources().stringCount;
    const afx::StringEntry* entries = res::ProgramResources().strings;
    // Fatal, unlike the checks in the loop: with another count the walk over the entries is not
    // started.
    ASSERT_EQ(count, 148u);
    std::set<UINT> present;
    for (std::size_t i = 0; i < count; ++i) {
        EXPECT_TRUE(present.insert(entries[i].id).second) << "duplicate id " << entries[i].id;
        if (i > 0) {
            // Strictly rising neighbours are enough to prove the whole table sorted.
            EXPECT_LT(entries[i - 1].id, entries[i].id) << "not sorted at " << entries[i].id;
        }
        // Every text has a code page 932 form: nothing turns into '?'.
        const std::string bytes = cp932::FromUtf8(entries[i].utf8);
        EXPECT_EQ(cp932::ToUtf8(bytes), entries[i].utf8) << entries[i].id;
        // An empty text would pass the round trip above, so it needs a check of its own.
        EXPECT_NE(*entries[i].utf8, '\0') << entries[i].id;
    }
    // Equal counts alone would let one missing id be hidden by one extra; comparing the sets names
    // both.
    EXPECT_EQ(present, expected);
}

TEST(StringTable, CommandPromptsHaveATooltipLine) {
    for (UINT id : {57601u, 57616u, 57631u, 57632u, 57636u, 57644u, 57653u, 57680u, 57681u, 61184u, 61203u})
        EXPECT_NE(Load(id).Find('\n'), -1) << id;
}

TEST(StringTable, UnknownIdIsFalseAndEmpties) {
    CString s("left over");
    EXPECT_FALSE(s.LoadString(1));
    EXPECT_TRUE(s.IsEmpty());
    // 61889 is one past the highest id in the table, 61888; 0 lies below the lowest, 104, and the
    // last call tries the largest 32-bit value.
    EXPECT_FALSE(AfxLoadString(61889, s));
    EXPECT_FALSE(AfxLoadString(0, s));
    EXPECT_FALSE(AfxLoadString(0xFFFFFFFFu, s));
}

TEST(StringTable, FormatFromTheTable) {
    CString s;
    AfxFormatString2(s, 61714, "1", "8");
    EXPECT_EQ(cp932::ToUtf8(s.view()), "1 から 8 迄の整数を入力してください。");
    AfxFormatString1(s, 61716, "%2");  // the argument is not looked at again
    EXPECT_EQ(cp932::ToUtf8(s.view()), "%2 文字以内で入力してください。");
    // Formatting differs from LoadString here: a missing id leaves the old text, where LoadString
    // empties it.
    CString kept("kept");
    AfxFormatString1(kept, 1, "x");  // no such string: unchanged
    EXPECT_EQ(kept, "kept");
}

}  // namespace
