/*
 * Checks the CString text class, the AfxFormatStrings placeholder replacement and the CStringList
 * container through their public calls. The tests share no state: each builds its own objects, and
 * the larger ones run a table of inputs through one loop that labels a failure with the row's
 * input. The storage test compares CString with std::string, which serves as the model for the
 * expected bytes. In the list tests the order of calls matters, because each step works on what
 * the previous ones left.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/core/CString.h"
#include "framework/core/CStringList.h"
#include "tests/support/CStringPrinter.h"

namespace {

TEST(CString, HoldsEmbeddedNulBytes) {
    const CString s("a\0b", 3);
    EXPECT_EQ(s.GetLength(), 3);
    EXPECT_EQ(s.GetAt(1), '\0');
    EXPECT_EQ(s.Mid(2), CString("b"));
    EXPECT_EQ(std::string(s.GetString()), "a");  // the C view stops at the NUL
    EXPECT_NE(s, CString("a"));
    // The length must be passed because the literal starts with a NUL. The sum is 3 + 2 = 5 bytes,
    // with both NULs kept.
    CString t = s + CString("\0c", 2);
    EXPECT_EQ(t.GetLength(), 5);
    EXPECT_EQ(t.str(), std::string("a\0b\0c", 5));
}

TEST(CString, NullAndEmptyConstruction) {
    // The cast gives the null a pointer type, so it selects the const char* overload.
    EXPECT_TRUE(CString(static_cast<const char*>(nullptr)).IsEmpty());
    EXPECT_TRUE(CString(nullptr, 5).IsEmpty());
    EXPECT_TRUE(CString("abc", -1).IsEmpty());
    EXPECT_EQ(CString('x', 3), CString("xxx"));
    EXPECT_TRUE(CString('x', 0).IsEmpty());
    EXPECT_TRUE(CString('x', -2).IsEmpty());
    CString s("abc");
    s = static_cast<const char*>(nullptr);
    EXPECT_TRUE(s.IsEmpty());
}

struct SliceCase {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    CString (*slice)(const CString&);
    const char* expected;
};

// A negative start is moved to 0 without shortening the count: Mid(-1,2) on "abcde" gives "ab",
// not "a". A negative count gives an empty text, and a count past the end stops at the last
// character.
TEST(CString, SlicesClampOutOfRangeArguments) {
    const SliceCase cases[] = {
        {"Left(0)", [](const CString& s) { return s.Left(0); }, ""},
        {"Left(2)", [](const CString& s) { return s.Left(2); }, "ab"},
        {"Left(99)", [](const CString& s) { return s.Left(99); }, "abcde"},
        {"Left(-1)", [](const CString& s) { return s.Left(-1); }, ""},
        {"Mid(2)", [](const CString& s) { return s.Mid(2); }, "cde"},
        {"Mid(5)", [](const CString& s) { return s.Mid(5); }, ""},
        {"Mid(99)", [](const CString& s) { return s.Mid(99); }, ""},
        {"Mid(-3)", [](const CString& s) { return s.Mid(-3); }, "abcde"},
        {"Mid(1,2)", [](const CString& s) { return s.Mid(1, 2); }, "bc"},
        {"Mid(3,99)", [](const CString& s) { return s.Mid(3, 99); }, "de"},
        {"Mid(99,2)", [](const CString& s) { return s.Mid(99, 2); }, ""},
        {"Mid(1,-1)", [](const CString& s) { return s.Mid(1, -1); }, ""},
        {"Mid(-1,2)", [](const CString& s) { return s.Mid(-1, 2); }, "ab"},
        {"Right(2)", [](const CString& s) { return s.Right(2); }, "de"},
        {"Right(99)", [](const CString& s) { return s.Right(99); }, "abcde"},
        {"Right(-1)", [](const CString& s) { return s.Right(-1); }, ""},
    };
    const CString s("abcde");
    for (const auto& c : cases) EXPECT_EQ(c.slice(s), CString(c.expected)) << c.what;
    const CString empty;
    EXPECT_TRUE(empty.Left(3).IsEmpty());
    EXPECT_TRUE(empty.Mid(1, 1).IsEmpty());
    EXPECT_TRUE(empty.Right(3).IsEmpty());
}

TEST(CString, FindAndCompare) {
    const CString s("a:b:c");
    EXPECT_EQ(s.Find(':'), 1);
    // The result counts from the start of the text, not from the start of the search: searching
    // from 2 finds the second colon at 3.
    EXPECT_EQ(s.Find(':', 2), 3);
    EXPECT_EQ(s.Find(':', 4), -1);
    EXPECT_EQ(s.Find(':', 99), -1);
    EXPECT_EQ(s.Find(':', -5), 1);
    EXPECT_EQ(s.Find('x'), -1);
    EXPECT_EQ(CString("abc").Compare("abc"), 0);
    EXPECT_LT(CString("abb").Compare("abc"), 0);
    EXPECT_GT(CString("abd").Compare("abc"), 0);
    // A null argument compares like an empty text, so "a" is greater.
    EXPECT_GT(CString("a").Compare(nullptr), 0);
}

TEST(CString, Concatenation) {
    const CString a("ab");
    EXPECT_EQ(a + "cd", CString("abcd"));
    EXPECT_EQ("xy" + a, CString("xyab"));
    EXPECT_EQ(a + 'c', CString("abc"));
    EXPECT_EQ(a + a, CString("abab"));
    CString s;
    s += "x";
    s += CString("y");
    s += 'z';
    // Appending null must leave the text as it was; the length of 5 below is "xyz" plus the two
    // bytes "\0w".
    s += static_cast<const char*>(nullptr);
    EXPECT_EQ(s, "xyz");
    s.Append("\0w", 2);
    EXPECT_EQ(s.GetLength(), 5);
}

// Texts on both sides of what the object holds inline, copied, moved and grown into each other's
// kind: the bytes and their closing NUL survive every change of storage.
TEST(CString, KeepsItsBytesAcrossInlineAndHeapStorage) {
    const std::size_t lengths[] = {
        0, 1, CString::kLocalBytes - 1, CString::kLocalBytes, CString::kLocalBytes + 1, 1000};
    // Letters repeat every 23 bytes, and the two texts start at 'a' and 'A', so they share no
    // letter and a byte taken from the wrong text shows up.
    auto text = [](std::size_t n, char first) {
        std::string t(n, '\0');
        for (std::size_t i = 0; i < n; ++i) t[i] = static_cast<char>(first + static_cast<char>(i % 23));
        return t;
    };
    auto expectHolds = [](const CString& s, const std::string& want) {
        EXPECT_EQ(s.str(), want);
        EXPECT_EQ(s.GetString()[s.GetLength()], '\0');
    };
    for (const std::size_t n : lengths) {
        SCOPED_TRACE(n);
        const std::string a = text(n, 'a');
        CString s(a);
        expectHolds(s, a);
        CString copy(s);
        expectHolds(copy, a);
        CString moved(std::move(copy));
        expectHolds(moved, a);
        expectHolds(copy, "");  // NOLINT(bugprone-use-after-move): a moved-from text is empty
        // A moved-from text must also be usable again, not just empty.
        copy += "x";
        expectHolds(copy, "x");
        // Pairs each length with every other, so assignment and appending meet each mix of small
        // and large source and target.
        for (const std::size_t m : lengths) {
            const std::string b = text(m, 'A');
            CString other(b);
            other = s;
            expectHolds(other, a);
            other = CString(b);
            expectHolds(other, b);
            other += s;
            expectHolds(other, b + a);
            // Here other holds b + a, so data() + m points at the start of a. Source and target
            // share one buffer, and the bytes must not be overwritten or released before they are
            // copied.
            other.Assign(other.data() + m, n);  // from its own bytes
            expectHolds(other, a);
        }
        CString twice(s);
        // The source is the object being grown, so its bytes must still be readable if the append
        // changes the storage.
        twice += twice;
        expectHolds(twice, a + a);
        twice.Delete(1, static_cast<int>(n));
        std::string once = a + a;
        // For n = 0 the text is empty and position 1 lies past its end, where std::string::erase
        // would throw; min lowers it to 0. Delete takes the same position without such help.
        once.erase(std::min<std::size_t>(1, once.size()), n);
        expectHolds(twice, once);
        CString grown(s);
        grown.resize(n + 60);
        expectHolds(grown, a + std::string(60, '\0'));
        grown.resize(n);
        // Giving back spare room may move the text again, so the first n bytes are compared once
        // more.
        grown.shrink_to_fit();
        expectHolds(grown, a);
    }
    CString s("abc");
    // Delete returns the length that remains: 99 is cut to the two characters after "a", leaving
    // 1. A position past the end removes nothing.
    EXPECT_EQ(s.Delete(1, 99), 1);
    EXPECT_EQ(s, "a");
    EXPECT_EQ(s.Delete(5), 1);
}

TEST(AfxFormatStrings, ReplacesOnceAndNeverRescans) {
    struct Case {
        const char* pattern;
        const char* a1;
        const char* a2;
        const char* expected;
    };
    // A doubled percent sign is no escape: in "%%1" the first '%' is copied and the "%1" after it
    // is replaced.
    const Case cases[] = {
        {"%1 から %2 迄", "1", "10", "1 から 10 迄"},
        {"%2-%1-%2", "a", "b", "b-a-b"},
        {"<%1>", "%2", "X", "<%2>"},  // the argument's %2 stays literal
        {"<%1>", "%1", nullptr, "<%1>"},
        {"%1%", "a", nullptr, "a%"},  // a trailing '%' stays
        {"%3 %%1", "a", nullptr, "%3 %a"},
        {"%2", "a", nullptr, "%2"},  // no second argument: kept
        {"", "a", "b", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AfxFormatStrings(CString(c.pattern), c.a1, c.a2), CString(c.expected)) << c.pattern;
}

TEST(CStringList, WalksWithPositions) {
    CStringList list;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    list.AddTail(CString("b"));
    list.AddTail(CString("c"));
    const POSITION head = list.AddHead(CString("a"));
    EXPECT_NE(head, nullptr);
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetHead(), "a");
    EXPECT_EQ(list.GetTail(), "c");

    std::string seen;
    // GetNext returns the element at pos and then advances pos, which becomes null after the tail
    // and ends the loop.
    for (POSITION pos = list.GetHeadPosition(); pos;) seen += list.GetNext(pos).str();
    EXPECT_EQ(seen, "abc");

    POSITION pos = list.GetHeadPosition();
    // Called only to move pos on to the second element.
    list.GetNext(pos);
    EXPECT_EQ(list.GetAt(pos), "b");
    // GetAt on a non-const list gives a reference, so this changes the stored element, as the
    // const walk below confirms.
    list.GetAt(pos) = CString("B");

    const CStringList& constList = list;
    seen.clear();
    for (POSITION p = constList.GetHeadPosition(); p;) seen += constList.GetNext(p).str();
    EXPECT_EQ(seen, "aBc");

    EXPECT_EQ(list.RemoveHead(), "a");
    EXPECT_EQ(list.RemoveTail(), "c");
    EXPECT_EQ(list.GetSize(), 1);
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    // Taking the head of an empty list yields an empty text.
    EXPECT_TRUE(list.RemoveHead().IsEmpty());
}

// Taking the head leaves later positions valid, a new head goes before the rest, and a list
// drained to empty starts over.
TEST(CStringList, TakesFromTheHeadAndStartsOver) {
    CStringList list;
    list.Reserve(3);
    for (const char* s : {"a", "b", "c"}) list.AddTail(CString(s));
    // pos is moved to "b" before the head is removed, so it refers to an element that stays.
    POSITION pos = list.GetHeadPosition();
    list.GetNext(pos);
    EXPECT_EQ(list.RemoveHead(), "a");
    EXPECT_EQ(list.GetAt(pos), "b");
    list.AddHead(CString("A"));
    std::string seen;
    for (POSITION p = list.GetHeadPosition(); p;) seen += list.GetNext(p).str();
    EXPECT_EQ(seen, "Abc");
    EXPECT_EQ(list.GetCount(), 3);

    while (!list.IsEmpty()) list.RemoveHead();
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    // A single element after the drain must be both head and tail, so neither end may keep
    // anything from the earlier contents.
    list.AddTail(CString("d"));
    EXPECT_EQ(list.GetHead(), "d");
    EXPECT_EQ(list.GetTail(), "d");
    EXPECT_EQ(list.RemoveTail(), "d");
    EXPECT_TRUE(list.IsEmpty());
}

}  // namespace
