/*
 * Caches whether the clipboard has text: the first call reads it and connects to dataChanged,
 * whose handler refreshes the answer and requests an idle update.
 */
#include "framework/ui/desktop/ClipboardState.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

#include "framework/ui/app/IdleUpdate.h"

namespace {

bool Read() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data != nullptr && data->hasText();
}

}  // namespace

namespace clipboardstate {

bool HasText() {
    static QPointer<QClipboard> watched;
    static bool hasText = false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) return false;
    // Connects once per clipboard object; the QPointer turns null if that object is destroyed, so
    // a new one is read and connected afresh.
    if (watched != clipboard) {
        watched = clipboard;
        hasText = Read();
        QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, [] {
            hasText = Read();
            idleupdate::NoteActivity();  // Paste's state follows
        });
    }
    return hasText;
}

}  // namespace clipboardstate
