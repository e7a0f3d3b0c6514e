#pragma once
// The string table a program supplies: UTF-8 texts by id, sorted by id. Converted to code page 932
// at load.

namespace afx {

struct StringEntry {
    unsigned id;
    const char* utf8;
};

}  // namespace afx
