#pragma once
// Reads through an archive that both transports' tests expect alike: two records in one piece,
// and a stream that ends inside a record.
#include <gtest/gtest.h>

#include <string>

#include "RecordHelpers.h"
#include "framework/core/Exceptions.h"
#include "tests/support/Hex.h"

// The greeting "verf01", then a record of the texts "abc" and "de".
inline std::string TwoRecords() {
    return Hex("0000 06 766572663031 0000  0000 00 0200 03616263 026465");
}

// Reads both: the second is already in the archive's buffer once the first is read.
inline void ExpectTwoRecordsRead(CArchive& ar) {
    CMsg first;
    first.Serialize(ar);
    EXPECT_EQ(first.m_strBody, "verf01");
    EXPECT_FALSE(ar.IsBufferEmpty());
    CMsg second;
    second.Serialize(ar);
    EXPECT_EQ(ToRecord(second), (record::Record{false, "", {"abc", "de"}}));
    EXPECT_TRUE(ar.IsBufferEmpty());
}

// Reading into m ends with the archive's end of file; `what` says what a read record would mean.
inline void ExpectEndOfFile(CArchive& ar, CMsg& m, const char* what) {
    try {
        m.Serialize(ar);
        ADD_FAILURE() << what;
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }
}
