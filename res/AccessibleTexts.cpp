/*
 * Supplies names and descriptions for the main window's panes and bars and for two fields of the
 * search dialog, looked up by resource id and window id together.
 */
#include "res/Resource.h"
#include "res/Tables.h"

namespace res {
namespace {

// The frame's panes (first pane id + 16 per row) and bars.
constexpr int kLogPane = 59648, kInputPane = 59648 + 16, kToolBar = 59392, kStatusBar = 59393;

// Either text can be null: the bars have no description and the dialog fields no name. The input
// pane is row 1 of the frame, hence 59648 + 16 = 59664.
constexpr afx::AccessibleText kTexts[] = {
    {IDR_MAINFRAME, kLogPane, "会話ログ", "相手とのやりとりが表示されます"},
    {IDR_MAINFRAME, kInputPane, "発言", "入力して Enter で送信します"},
    {IDR_MAINFRAME, kToolBar, "ツール バー", nullptr},
    {IDR_MAINFRAME, kStatusBar, "ステータス バー", nullptr},
    {IDD_PARTNER_SEARCH, IDC_HANDLE_NAME, nullptr, "チャットで名乗る名前"},
    {IDD_PARTNER_SEARCH, IDC_SYS_LOG, nullptr, "サーバーからのお知らせ"},
};

}  // namespace

// Both ids have to match, because a window id is unique only within its own frame or dialog. Null
// means the table has nothing for that window.
const afx::AccessibleText* FindAccessibleText(unsigned resourceId, int windowId) {
    for (const afx::AccessibleText& t : kTexts)
        if (t.resourceId == resourceId && t.windowId == windowId) return &t;
    return nullptr;
}

}  // namespace res
