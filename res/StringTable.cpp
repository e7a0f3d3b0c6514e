#include "res/StringTable.h"

namespace res {
namespace {
const StringEntry kStrings[] = {
    {57344, "mirelo"},
};
}  // namespace

const StringEntry* StringTable(std::size_t* pCount) {
    *pCount = sizeof(kStrings) / sizeof(kStrings[0]);
    return kStrings;
}
}  // namespace res
