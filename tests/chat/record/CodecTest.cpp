/*
 * Holds the record writer and reader to one shared table of wire cases, then tries the reader on
 * joined, oversized and budget-limited input. Bytes go in through Feed, and Next either takes one
 * whole record from the front, asks for more or fails. Pending tells how many fed bytes are still
 * unread.
 */
#include <gtest/gtest.h>

#include "WireCases.h"
#include "chat/RecordCodec.h"
#include "tests/support/CasePrinter.h"

namespace {

using record::Decoder;
using record::Record;
using wirecases::Case;

TEST(Codec, WritesTheShortestForms) {
    for (const Case& c : wirecases::All()) {
        // Forms that are only read are skipped here; CodecCase still decodes them, as it takes the
        // whole table.
        if (!c.writerForm) continue;
        SCOPED_TRACE(c.name);
        EXPECT_EQ(record::Encode(c.rec), c.bytes);
    }
}

class CodecCase : public ::testing::TestWithParam<Case> {};

TEST_P(CodecCase, ReadsWholeAndByteByByte) {
    const Case& c = GetParam();
    Decoder whole;
    whole.Feed(c.bytes);
    Record r;
    ASSERT_EQ(whole.Next(&r), Decoder::Status::Ok);
    EXPECT_EQ(r, c.rec);
    EXPECT_EQ(whole.Pending(), 0u);

    Decoder trickle;
    for (std::size_t i = 0; i < c.bytes.size(); ++i) {
        // Next runs before byte i is fed, so it sees exactly i bytes and must leave them all in
        // place.
        ASSERT_EQ(trickle.Next(&r), Decoder::Status::NeedMore) << "at byte " << i;
        EXPECT_EQ(trickle.Pending(), i) << "nothing is consumed before the record is whole";
        trickle.Feed(std::string_view(c.bytes).substr(i, 1));
    }
    ASSERT_EQ(trickle.Next(&r), Decoder::Status::Ok);
    EXPECT_EQ(r, c.rec);
}

INSTANTIATE_TEST_SUITE_P(Wire, CodecCase, ::testing::ValuesIn(wirecases::All()), wirecases::CaseName);

TEST(Codec, ReadsRecordsThatArriveTogether) {
    Decoder d;
    d.Feed(Hex("0000 06 766572663031 0000  0100 00 0000  0000 00"));
    Record r;
    ASSERT_EQ(d.Next(&r), Decoder::Status::Ok);
    EXPECT_EQ(r.body, "verf01");
    ASSERT_EQ(d.Next(&r), Decoder::Status::Ok);
    EXPECT_TRUE(r.closing);
    EXPECT_EQ(d.Next(&r), Decoder::Status::NeedMore);
    // The records take 11 and 5 of the 19 bytes, which leaves the 3 of the unfinished third.
    EXPECT_EQ(d.Pending(), 3u);
}

struct BoundCase {
    const char* name;
    std::string bytes;
};
using testsupport::PrintTo;

class CodecBound : public ::testing::TestWithParam<BoundCase> {};

// A bound fails as soon as the length is seen, without waiting for bytes that would never fit.
TEST_P(CodecBound, FailsAndStaysFailed) {
    Decoder d;
    d.Feed(GetParam().bytes);
    Record r;
    EXPECT_EQ(d.Next(&r), Decoder::Status::Error);
    // These five bytes are a complete empty record, so a decoder that recovered would return Ok.
    d.Feed(Hex("0000 00 0000"));
    EXPECT_EQ(d.Next(&r), Decoder::Status::Error);
}

// Lengths are little-endian: 01008000 is 8,388,609 two-byte units, 2 bytes over 16 MiB. Tests are
// named by index because gtest names cannot hold spaces or signs.
INSTANTIATE_TEST_SUITE_P(
    Bounds, CodecBound,
    ::testing::Values(BoundCase{"length 2^32-1", Hex("0000 FFFFFFFFFFFFFF")},
                      BoundCase{"length 16 MiB + 1", Hex("0000 FFFFFF01000001")},
                      BoundCase{"count 2^32-1", Hex("0000 00 FFFFFFFFFFFF")},
                      BoundCase{"count 1 Mi + 1", Hex("0000 00 FFFF01001000")},
                      BoundCase{"wide marker in wide length", Hex("0000 FFFEFF FFFEFF")},
                      BoundCase{"wide text over 16 MiB", Hex("0000 FFFEFF FFFFFF01008000")}),
    [](const ::testing::TestParamInfo<BoundCase>& p) { return "case" + std::to_string(p.index); });

TEST(Codec, RecordTextsAndEntriesShareOneBudget) {
    for (const wirecases::BudgetCase& c : wirecases::BudgetCases()) {
        SCOPED_TRACE(c.name);
        // A fresh decoder for each case, since an error sticks.
        Decoder d;
        d.Feed(c.bytes);
        Record r;
        EXPECT_EQ(d.Next(&r), c.fits ? Decoder::Status::Ok : Decoder::Status::Error);
    }
}

}  // namespace
