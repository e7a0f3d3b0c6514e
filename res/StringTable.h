#pragma once
// The string table as data: UTF-8 texts by id, sorted by id. Converted to code page 932 at load.
#include <cstddef>

namespace res {

struct StringEntry {
    unsigned id;
    const char* utf8;
};

const StringEntry* StringTable(std::size_t* pCount);

}  // namespace res
