/*
 * Defines the main window's menu bar and keyboard shortcuts as constant tables, found by resource
 * id. Items and shortcuts carry command ids, and the same id in the string table gives the
 * command's prompt and tool tip. Menu and shortcuts are separate tables, joined only by these ids.
 */
#include <iterator>

#include "res/Tables.h"

namespace res {
namespace {

using namespace afx;  // the menu and accelerator formats and their key and flag names

// The key name after the tab is only label text; the key itself works through kMainAccels, so the
// two have to be kept in step. An entry with id 0 and no text is a separator.
constexpr MenuItem kFile[] = {
    {57600, "ﾁｪﾝｼﾞ(&N)\tCtrl+N"},
    {0, nullptr},
    {57665, "ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)"},
};
constexpr MenuItem kEdit[] = {
    {57643, "元に戻す(&U)\tCtrl+Z"}, {0, nullptr},
    {57635, "切り取り(&T)\tCtrl+X"}, {57634, "ｺﾋﾟｰ(&C)\tCtrl+C"},
    {57637, "貼り付け(&P)\tCtrl+V"},
};
// These command ids are also the window ids of the tool bar and the status bar.
constexpr MenuItem kView[] = {
    {59392, "ﾂｰﾙ ﾊﾞｰ(&T)"},
    {59393, "ｽﾃｰﾀｽ ﾊﾞｰ(&S)"},
};
constexpr MenuItem kHelp[] = {
    {57664, "ﾊﾞｰｼﾞｮﾝ情報(mirelo) (&A)..."},
};
constexpr MenuPopup kMainPopups[] = {
    {"ﾌｧｲﾙ(&F)", kFile, std::size(kFile)},
    {"編集(&E)", kEdit, std::size(kEdit)},
    {"表示(&V)", kView, std::size(kView)},
    {"ﾍﾙﾌﾟ(&H)", kHelp, std::size(kHelp)},
};
// 128 is IDR_MAINFRAME, the id that the accelerators, tool bar, icon and document string share.
constexpr Menu kMenus[] = {
    {128, kMainPopups, std::size(kMainPopups)},
};

// Every entry is a virtual-key entry that does not highlight a menu.
constexpr unsigned kVirt = FVIRTKEY | FNOINVERT;
// Letters are upper case because a virtual-key code for a letter equals its upper-case ASCII
// value. Several commands have two shortcuts: Ctrl+Z and Alt+Backspace both send 57643 (undo),
// Ctrl+X and Shift+Delete both send 57635 (cut). F6 and Shift+F6 switch panes and have no menu
// item.
constexpr Accel kMainAccels[] = {
    {kVirt | FCONTROL, 'N', 57600},       {kVirt | FCONTROL, 'Z', 57643},
    {kVirt | FALT, VK_BACK, 57643},       {kVirt | FCONTROL, 'X', 57635},
    {kVirt | FSHIFT, VK_DELETE, 57635},   {kVirt | FCONTROL, 'C', 57634},
    {kVirt | FCONTROL, VK_INSERT, 57634}, {kVirt | FCONTROL, 'V', 57637},
    {kVirt | FSHIFT, VK_INSERT, 57637},   {kVirt, VK_F6, 57680},
    {kVirt | FSHIFT, VK_F6, 57681},
};
constexpr AcceleratorTable kAccelTables[] = {
    {128, kMainAccels, std::size(kMainAccels)},
};

}  // namespace

const afx::Menu* FindMenu(unsigned id) {
    for (const afx::Menu& m : kMenus)
        if (m.id == id) return &m;
    return nullptr;
}

const afx::AcceleratorTable* FindAccelerators(unsigned id) {
    for (const afx::AcceleratorTable& t : kAccelTables)
        if (t.id == id) return &t;
    return nullptr;
}

}  // namespace res
