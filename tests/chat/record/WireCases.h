#pragma once
// The record layout as a table of byte strings and the records they stand for, shared by the
// archive's and the codec's tests so that both readers are held to the same bytes.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "chat/RecordCodec.h"
#include "tests/support/CasePrinter.h"
#include "tests/support/Hex.h"

namespace record {
inline void PrintTo(const Record& r, std::ostream* os) {
    *os << "{closing=" << r.closing << " body=" << r.body.size() << " bytes \"" << r.body.substr(0, 40)
        << "\" lines=" << r.lines.size() << "}";
}
}  // namespace record

namespace wirecases {

struct Case {
    std::string name;
    std::string bytes;
    record::Record rec;
    bool writerForm;  // the writer produces exactly these bytes (otherwise read-only)
};

using testsupport::PrintTo;

const std::vector<Case>& All();
// A test name for GoogleTest: the case's index and name, letters and digits only.
std::string CaseName(const ::testing::TestParamInfo<Case>& info);
// n bytes of a repeating alphabet, for bodies of a chosen length.
std::string BodyBytes(std::size_t n);

// Records at the edges of one record's budget: its texts and a fixed cost per entry.
struct BudgetCase {
    std::string name;
    std::string bytes;
    bool fits;
};
const std::vector<BudgetCase>& BudgetCases();

}  // namespace wirecases
