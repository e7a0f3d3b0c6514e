#pragma once
// Menus, accelerator tables, toolbars and icons as a program supplies them. Texts are UTF-8
// (converted to code page 932 where the framework needs bytes); keys are virtual-key codes so that
// the tables read like the resource script they stand for.
#include <cstddef>

namespace afx {

// One item of a popup; a null text is a separator.
struct MenuItem {
    unsigned id;
    const char* utf8;
};

struct MenuPopup {
    const char* utf8;
    const MenuItem* items;
    std::size_t count;
};

struct Menu {
    unsigned id;
    const MenuPopup* popups;
    std::size_t count;
};

// Accelerator flags and the virtual keys the tables use.
enum : unsigned { FVIRTKEY = 0x01, FNOINVERT = 0x02, FSHIFT = 0x04, FCONTROL = 0x08, FALT = 0x10 };
enum : unsigned { VK_BACK = 0x08, VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_F6 = 0x75 };

struct Accel {
    unsigned flags;
    unsigned key;  // with FVIRTKEY: a virtual-key code ('A'..'Z' are the letters)
    unsigned cmd;
};

struct AcceleratorTable {
    unsigned id;
    const Accel* entries;
    std::size_t count;
};

// An image as an XPM array (header line, colours, rows), as Qt and most tools read it.
using Xpm = const char* const*;

struct ToolBar {
    unsigned id;
    int buttonWidth;
    int buttonHeight;
    const unsigned* items;  // command ids; 0 is a separator
    std::size_t count;
    Xpm bitmap;             // the images of the non-separator items side by side, in item order
    Xpm bitmap2x{nullptr};  // the same at twice the size, for a device pixel ratio above 1
};

struct Icon {
    unsigned id;
    const Xpm* images;  // smallest first
    std::size_t count;
};

}  // namespace afx
