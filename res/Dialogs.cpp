/*
 * Describes the program's two dialogs, the partner search and the version box, as constant tables.
 * Each template points to its array of controls and carries the array's length, and the finder at
 * the end picks a template by its id. The code that works with a dialog finds its controls by the
 * ids given here, so ids and tables have to change together.
 */
#include <iterator>

#include "res/Resource.h"
#include "res/Tables.h"

namespace res {
namespace {

using afx::ControlKind;
using afx::DialogControl;
using afx::DialogTemplate;
using namespace afx::style;
// Controls built from kChild alone, without this constant, start out hidden.
constexpr std::uint32_t kControl = kChild | kVisible;

// Server address and channel, with their labels, lack kVisible but still exist, because the
// dialog's data exchange reads and checks them. They overlap visible controls: the channel field
// covers y 39 to 52 while the message box starts at 46, so showing them needs a new layout.
// Buttons 1 and 2 are IDOK and IDCANCEL, which lead to OnOK and OnCancel. The labels share the id
// -1, as no code looks them up.
constexpr DialogControl kPartnerSearch[] = {
    {IDC_HANDLE_NAME, ControlKind::Edit, "", 48, 7, 80, 13, kControl | kBorder | kTabStop | kEditAutoHScroll},
    {IDC_SERVER_ADDR, ControlKind::Edit, "", 48, 22, 80, 13,
     kChild | kBorder | kTabStop | kEditReadOnly | kEditAutoHScroll},
    {IDC_CHANNEL_NO, ControlKind::Edit, "", 48, 39, 14, 13, kChild | kBorder | kTabStop | kEditReadOnly},
    {1, ControlKind::DefPushButton, "探す", 135, 7, 50, 14, kControl | kTabStop},
    {2, ControlKind::PushButton, "終了", 135, 25, 50, 14, kControl | kTabStop},
    {-1, ControlKind::Static, "サーバー", 12, 24, 32, 8, kChild | kStaticLeft},
    {-1, ControlKind::Static, "チャンネル", 10, 41, 36, 8, kChild | kStaticLeft},
    {-1, ControlKind::Static, "ハンドル", 11, 9, 29, 8, kControl | kStaticLeft},
    {IDC_SYS_LOG, ControlKind::Edit, "", 7, 46, 177, 86,
     kControl | kEditMultiLine | kEditAutoVScroll | kEditReadOnly | kVScroll | kBorder | kTabStop},
    {-1, ControlKind::Static, "システムメッセージ", 7, 34, 63, 8, kControl | kStaticLeft},
};

// The last value of the icon entry is the id of the picture it shows, the same one as the main
// frame's.
constexpr DialogControl kVersionInfo[] = {
    {-1, ControlKind::Icon, "", 11, 17, 18, 20, kControl, IDR_MAINFRAME},
    {-1, ControlKind::Static, "MIRELO Women Version 1.0", 40, 10, 119, 8,
     kControl | kStaticLeft | kStaticNoPrefix | kGroup},
    {-1, ControlKind::Static, "Copyright (C) 2026 mirelo developers", 40, 25, 119, 8,
     kControl | kStaticLeft | kGroup},
    {1, ControlKind::DefPushButton, "OK", 160, 17, 32, 14, kControl | kTabStop | kGroup},
};

constexpr std::uint32_t kModalDialog = kPopup | kCaption | kSysMenu | kModalFrame | kSetFont;

// Only the search dialog has kVisible in its own style. std::size takes the count from the array,
// so a control added above needs no change here.
constexpr DialogTemplate kTemplates[] = {
    {IDD_ABOUTBOX, "ﾊﾞｰｼﾞｮﾝ情報", "ＭＳ Ｐゴシック", 9, 217, 55, kModalDialog, kVersionInfo,
     std::size(kVersionInfo)},
    {IDD_PARTNER_SEARCH, "お相手を探します", "ＭＳ Ｐゴシック", 9, 193, 141, kModalDialog | kVisible,
     kPartnerSearch, std::size(kPartnerSearch)},
};

}  // namespace

// The result points into the constant table: it stays valid for the whole run and is not the
// caller's to free.
const afx::DialogTemplate* FindDialogTemplate(unsigned id) {
    for (const afx::DialogTemplate& t : kTemplates)
        if (t.id == id) return &t;
    return nullptr;
}

}  // namespace res
