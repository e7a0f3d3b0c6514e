/*
 * Cuts a toolbar resource's bitmap strip into icons and fills a tool bar with one action per item.
 * The strip is checked against the number of buttons before the bar or the caller's list is
 * touched, so a FALSE return changes neither. The list is rebuilt in resource order, separators
 * included, so its indexes match the resource's items.
 */
#include "framework/ui/resources/ToolbarResources.h"

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QToolBar>

#include "framework/core/AfxResources.h"
#include "framework/core/StringTable.h"
#include "framework/ui/edit/WidgetText.h"

namespace toolbarresources {

namespace {
// Second line of the command's string: the tool tip.
QString ToolTipOf(UINT nID) {
    CString text;
    if (!AfxLoadString(nID, text)) return {};
    const int end = text.Find('\n');
    return end < 0 ? QString() : widgettext::ToQt(text.Mid(end + 1).view());
}
}  // namespace

BOOL Build(QToolBar* pBar, UINT nIDResource, std::vector<Button>& rButtons,
           const std::function<void(UINT)>& run) {
    const afx::ToolBar* resource = afx::FindToolBar(nIDResource);
    if (resource == nullptr || pBar == nullptr) return FALSE;
    const QImage strip(resource->bitmap);
    const int w = resource->buttonWidth;
    const int h = resource->buttonHeight;
    int images = 0;
    for (std::size_t i = 0; i < resource->count; ++i)
        if (resource->items[i] != 0) ++images;
    // Separators take no picture: 10 buttons 16 wide need a strip at least 160 wide, however many
    // zeros lie between them.
    if (strip.isNull() || strip.width() < images * w || strip.height() < h) return FALSE;
    // The sharp pictures for a device pixel ratio above 1, when the resource has them.
    QImage strip2x = resource->bitmap2x != nullptr ? QImage(resource->bitmap2x) : QImage();
    // A missing or undersized strip ends up null here, and the buttons then get the plain picture
    // only.
    if (strip2x.width() < images * w * 2 || strip2x.height() < h * 2) strip2x = QImage();

    pBar->clear();
    rButtons.clear();
    pBar->setIconSize(QSize(w, h));
    // Counts pictures, not items: for ids {5, 0, 7} the third item is cut at 1 * w.
    int image = 0;
    for (std::size_t i = 0; i < resource->count; ++i) {
        const UINT nID = resource->items[i];
        if (nID == 0) {
            rButtons.push_back({0, pBar->addSeparator()});
            continue;
        }
        QIcon icon(QPixmap::fromImage(strip.copy(image * w, 0, w, h)));
        if (!strip2x.isNull()) {
            QPixmap sharp = QPixmap::fromImage(strip2x.copy(image * w * 2, 0, w * 2, h * 2));
            sharp.setDevicePixelRatio(2.0);
            icon.addPixmap(sharp);
        }
        ++image;
        QAction* action = pBar->addAction(icon, ToolTipOf(nID));
        action->setData(nID);
        // run is captured by copy, so the caller's function object need not outlive this call.
        QObject::connect(action, &QAction::triggered, pBar, [nID, run] { run(nID); });
        rButtons.push_back({nID, action});
    }
    return TRUE;
}

}  // namespace toolbarresources
