#include "framework/core/StringTable.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/AfxResources.h"
#include "framework/core/Cp932.h"

namespace {
using Entry = std::pair<unsigned, std::string>;

// The program's table, converted once per table set (normally once, on first use).
struct Converted {
    std::mutex lock;
    unsigned generation{0};  // 0: no table was ever set, and none is converted
    std::vector<Entry> table;
};

Converted& TheConverted() {
    static Converted converted;
    return converted;
}

std::vector<Entry> Convert(const afx::StringTableView& source) {
    std::vector<Entry> t;
    t.reserve(source.count);
    for (std::size_t i = 0; i < source.count; ++i)
        t.emplace_back(source.entries[i].id, cp932::FromUtf8(source.entries[i].utf8));
    std::stable_sort(t.begin(), t.end(), [](const Entry& a, const Entry& b) { return a.first < b.first; });
    return t;
}
}  // namespace

BOOL AfxLoadString(UINT nID, CString& rString) {
    const afx::StringTableView source = afx::CurrentStringTable();
    Converted& c = TheConverted();
    const std::lock_guard<std::mutex> hold(c.lock);
    if (c.generation < source.generation) {  // a newer table may already be converted: keep it
        c.table = Convert(source);
        c.generation = source.generation;
    }
    const auto it = std::lower_bound(c.table.begin(), c.table.end(), nID,
                                     [](const Entry& e, UINT id) { return e.first < id; });
    if (it == c.table.end() || it->first != nID) {
        rString.Empty();
        return FALSE;
    }
    rString = CString(it->second);
    return TRUE;
}
