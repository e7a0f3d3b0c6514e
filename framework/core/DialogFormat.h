#pragma once
// Dialog templates as a program supplies them, written the way a resource script states them:
// texts in UTF-8, positions and sizes in dialog units, window styles as their usual bit values.
#include <cstddef>
#include <cstdint>

namespace afx {

// The style bits the templates use (values of the platform's headers, kept in this namespace so
// that templates need no window headers).
namespace style {
constexpr std::uint32_t kPopup = 0x80000000, kChild = 0x40000000, kVisible = 0x10000000,
                        kCaption = 0x00C00000, kBorder = 0x00800000, kVScroll = 0x00200000,
                        kHScroll = 0x00100000, kSysMenu = 0x00080000, kGroup = 0x00020000,
                        kTabStop = 0x00010000;
constexpr std::uint32_t kModalFrame = 0x0080, kSetFont = 0x0040;  // dialog styles
constexpr std::uint32_t kEditMultiLine = 0x0004, kEditAutoVScroll = 0x0040, kEditAutoHScroll = 0x0080,
                        kEditReadOnly = 0x0800, kEditWantReturn = 0x1000;
constexpr std::uint32_t kStaticLeft = 0x0000, kStaticNoPrefix = 0x0080;
}  // namespace style

enum class ControlKind { Edit, PushButton, DefPushButton, Static, Icon };

struct DialogControl {
    int id;  // -1: a control without an id (static texts)
    ControlKind kind;
    const char* utf8;  // text; for an icon, empty (iconId names the picture)
    int x, y, cx, cy;
    std::uint32_t style;
    unsigned iconId{0};
};

struct DialogTemplate {
    unsigned id;
    const char* captionUtf8;
    const char* fontUtf8;
    int pointSize;
    int cx, cy;
    std::uint32_t style;
    const DialogControl* controls;  // in tab order
    std::size_t count;
};

}  // namespace afx
