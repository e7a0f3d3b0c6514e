#include <iterator>

#include "res/Tables.h"

// Drawn by icons/make_icons.py; icons/mirelo.svg is the same picture for desktop integration.
#include "res/icons/icon128_16.xpm"
#include "res/icons/icon128_32.xpm"
#include "res/icons/icon128_48.xpm"
#include "res/icons/icon128_64.xpm"
#include "res/icons/icon128_96.xpm"

namespace res {
namespace {

// 64 and 96: the 32 and 48 pixel sizes on screens with a device pixel ratio of 2.
constexpr afx::Xpm kIcon128[] = {icon128_16_xpm, icon128_32_xpm, icon128_48_xpm, icon128_64_xpm,
                                 icon128_96_xpm};
constexpr afx::Icon kIcons[] = {
    {128, kIcon128, std::size(kIcon128)},
};

}  // namespace

const afx::Icon* FindIcon(unsigned id) {
    for (const afx::Icon& i : kIcons)
        if (i.id == id) return &i;
    return nullptr;
}

}  // namespace res
