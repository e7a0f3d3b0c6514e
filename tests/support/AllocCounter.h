#pragma once
// Counts what this test binary allocates through operator new, to show that reading fixed fields
// allocates nothing and that a declared length alone allocates little.
#include <cstddef>

namespace alloccounter {

struct Snapshot {
    std::size_t count;
    std::size_t largest;  // largest single request since the last Reset
};

void Reset();
Snapshot Now();

}  // namespace alloccounter
