#include "framework/ui/resources/FrameResources.h"

#include <QApplication>
#include <QIcon>
#include <QMainWindow>
#include <QPixmap>

#include "framework/core/AfxResources.h"
#include "framework/core/StringTable.h"
#include "framework/ui/resources/MenuResources.h"
#include "framework/ui/windows/CFrameWnd.h"

namespace {

QIcon MakeIcon(const afx::Icon* icon) {
    QIcon qicon;
    if (icon == nullptr) return qicon;
    for (std::size_t i = 0; i < icon->count; ++i) qicon.addPixmap(QPixmap(icon->images[i]));
    return qicon;
}

BOOL LoadIcon(CFrameWnd& frame, UINT nIDResource) {
    QMainWindow* window = frame.GetMainWindow();
    const afx::Icon* icon = afx::FindIcon(nIDResource);
    // The program's own icon is decoded once, at start; its images are the same.
    const QIcon qicon =
        icon != nullptr && icon == afx::FindProgramIcon() && !QApplication::windowIcon().isNull()
            ? QApplication::windowIcon()
            : MakeIcon(icon);
    if (qicon.isNull() || window == nullptr) return FALSE;
    window->setWindowIcon(qicon);
    return TRUE;
}

}  // namespace

void AfxUseProgramIcon() {
    if (!QApplication::windowIcon().isNull()) return;
    const QIcon qicon = MakeIcon(afx::FindProgramIcon());
    if (!qicon.isNull()) QApplication::setWindowIcon(qicon);
}

BOOL AfxLoadFrameResources(CFrameWnd& frame, UINT nIDResource) {
    // A program's frame comes before most of its boxes, and in-process users have no AfxWinMain.
    AfxUseProgramIcon();
    // The window title is the first field of the document string.
    CString docString;
    if (!AfxLoadString(nIDResource, docString)) return FALSE;
    const int end = docString.Find('\n');
    frame.SetTitle(end < 0 ? docString : docString.Left(end));
    return menuresources::BuildMenu(frame, nIDResource) &&
                   menuresources::BuildAccelerators(frame, nIDResource) && LoadIcon(frame, nIDResource)
               ? TRUE
               : FALSE;
}
