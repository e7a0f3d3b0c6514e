#pragma once
// Running a dialog modally in a widget test: `inside` runs from within the dialog's own event
// loop; a guard ends a dialog that a broken test left open (result -2) so nothing hangs.
#include <QTimer>
#include <functional>

#include "framework/ui/dialogs/CDialog.h"

inline int RunModal(CDialog& dialog, const std::function<void()>& inside, int guardMs = 30000) {
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&dialog] {
        if (dialog.GetWidget() != nullptr) dialog.EndDialog(-2);
    });
    guard.start(guardMs);
    QTimer::singleShot(0, [&inside] { inside(); });
    return dialog.DoModal();
}
