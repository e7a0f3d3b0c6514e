/*
 * Describes the main window's tool bar: its commands in order, the size of a button picture, and
 * the picture strip in normal and double resolution.
 */
#include <iterator>

#include "res/Tables.h"

// Drawn by icons/make_icons.py.
#include "res/icons/toolbar128.xpm"
#include "res/icons/toolbar128_2x.xpm"

namespace res {
namespace {

// 0 separates groups: change partner, then cut, copy and paste, then version information. The ids
// are those of the menu items, so a button and its item send the same command.
constexpr unsigned kMainButtons[] = {57600, 0, 57635, 57634, 57637, 0, 57664};
// Pictures are 16 by 15 pixels; the 2x strip is the same at twice the size.
constexpr afx::ToolBar kToolBars[] = {
    {128, 16, 15, kMainButtons, std::size(kMainButtons), toolbar128_xpm, toolbar128_2x_xpm},
};

}  // namespace

const afx::ToolBar* FindToolBar(unsigned id) {
    for (const afx::ToolBar& t : kToolBars)
        if (t.id == id) return &t;
    return nullptr;
}

}  // namespace res
