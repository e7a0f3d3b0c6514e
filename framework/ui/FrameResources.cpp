/*
 * Fills a frame from one resource ID in a fixed order: title, menu, accelerators, icon. The first
 * step that fails ends the work, and whatever earlier steps have set stays in place.
 */
#include "framework/ui/FrameResources.h"

#include <QIcon>
#include <QMainWindow>
#include <QPixmap>

#include "framework/core/AfxResources.h"
#include "framework/core/StringTable.h"
#include "framework/ui/CFrameWnd.h"
#include "framework/ui/MenuResources.h"

namespace {

BOOL LoadIcon(CFrameWnd& frame, UINT nIDResource) {
    const afx::Icon* icon = afx::FindIcon(nIDResource);
    QMainWindow* window = frame.GetMainWindow();
    if (icon == nullptr || window == nullptr) return FALSE;
    QIcon qicon;
    // Qt ignores null pixmaps, so the icon stays null only if no image could be loaded.
    for (std::size_t i = 0; i < icon->count; ++i) qicon.addPixmap(QPixmap(icon->images[i]));
    if (qicon.isNull()) return FALSE;
    window->setWindowIcon(qicon);
    return TRUE;
}

}  // namespace

BOOL AfxLoadFrameResources(CFrameWnd& frame, UINT nIDResource) {
    // The window title is the first field of the document string.
    CString docString;
    if (!AfxLoadString(nIDResource, docString)) return FALSE;
    // "Editor\nDoc" gives end 6 and the title "Editor".
    const int end = docString.Find('\n');
    frame.SetTitle(end < 0 ? docString : docString.Left(end));
    return menuresources::BuildMenu(frame, nIDResource) &&
                   menuresources::BuildAccelerators(frame, nIDResource) && LoadIcon(frame, nIDResource)
               ? TRUE
               : FALSE;
}
