#include "framework/core/StringTable.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/Cp932.h"
#include "res/StringTable.h"

namespace {
using Entry = std::pair<unsigned, std::string>;

// Converted once, on first use; static initialisation is thread-safe.
const std::vector<Entry>& Table() {
    static const std::vector<Entry> table = [] {
        std::size_t count = 0;
        const res::StringEntry* entries = res::StringTable(&count);
        std::vector<Entry> t;
        t.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            t.emplace_back(entries[i].id, cp932::FromUtf8(entries[i].utf8));
        std::stable_sort(t.begin(), t.end(),
                         [](const Entry& a, const Entry& b) { return a.first < b.first; });
        return t;
    }();
    return table;
}
}  // namespace

BOOL AfxLoadString(UINT nID, CString& rString) {
    const auto& t = Table();
    const auto it =
        std::lower_bound(t.begin(), t.end(), nID, [](const Entry& e, UINT id) { return e.first < id; });
    if (it == t.end() || it->first != nID) {
        rString.Empty();
        return FALSE;
    }
    rString = CString(it->second);
    return TRUE;
}
