#pragma once
// A row of a parameterised test's table prints as its name in gtest's messages and test names'
// parameters. A test file brings it in for its rows with `using testsupport::PrintTo;` in the
// namespace that declares them; a row without a `name` keeps gtest's own printing.
#include <ostream>

namespace testsupport {

template <class Case>
requires requires(const Case& c, std::ostream& os) {
    os << c.name;
}
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

}  // namespace testsupport
