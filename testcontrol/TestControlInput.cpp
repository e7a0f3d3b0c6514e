#include "testcontrol/TestControlInput.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPointer>
#include <QWidget>

// Exported by QtGui for its own test library: offers a key press to the shortcut map the way the
// window system's key path does. true when a shortcut took it.
bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                  const QString& text, bool autorep, ushort count);

namespace {

struct Key {
    int code{0};
    Qt::KeyboardModifiers mods;
    QString text;
};

bool Parse(const QString& name, Key& key) {
    QString n = name.trimmed();
    // "Enter" on a keyboard is the main Return key, not the keypad's.
    if (n.compare("Enter", Qt::CaseInsensitive) == 0) n = "Return";
    if (n.compare("Esc", Qt::CaseInsensitive) == 0) n = "Escape";
    const QKeySequence seq = QKeySequence::fromString(n, QKeySequence::PortableText);
    if (seq.count() != 1) return false;
    const QKeyCombination combo = seq[0];
    key.code = combo.key();
    key.mods = combo.keyboardModifiers();
    if (key.code == Qt::Key_unknown) return false;
    // The character a real keyboard would send with the key.
    if (key.mods & Qt::ControlModifier) {
        if (key.code >= Qt::Key_A && key.code <= Qt::Key_Z)
            key.text = QChar(static_cast<char16_t>(key.code - Qt::Key_A + 1));
    } else if (key.code == Qt::Key_Return) {
        key.text = "\r";
    } else if (key.code == Qt::Key_Escape) {
        key.text = QChar(static_cast<char16_t>(0x1b));
    } else if (key.code == Qt::Key_Tab) {
        key.text = "\t";
    } else if (key.code == Qt::Key_Backspace) {
        key.text = "\b";
    } else if (key.code >= Qt::Key_Space && key.code <= Qt::Key_AsciiTilde) {
        const char16_t c = static_cast<char16_t>(key.code);
        key.text = (key.mods & Qt::ShiftModifier) ? QString(QChar(c)) : QString(QChar(c)).toLower();
    }
    return true;
}

QWidget* Target() {
    if (QWidget* w = QApplication::focusWidget()) return w;
    if (QWidget* w = QApplication::activeModalWidget()) return w;
    return QApplication::activeWindow();
}

}  // namespace

namespace testcontrolinput {

bool SendKey(const QString& name) {
    Key key;
    if (!Parse(name, key)) return false;
    QPointer<QWidget> target = Target();
    if (target.isNull()) return false;
    if (!qt_sendShortcutOverrideEvent(target, 0, key.code, key.mods, key.text, false, 1)) {
        if (target.isNull()) return true;
        QKeyEvent press(QEvent::KeyPress, key.code, key.mods, key.text);
        QCoreApplication::sendEvent(target, &press);
    }
    // The press may have closed the window; the release then goes nowhere.
    if (!target.isNull()) {
        QKeyEvent release(QEvent::KeyRelease, key.code, key.mods, key.text);
        QCoreApplication::sendEvent(target, &release);
    }
    return true;
}

bool Type(const QString& text) {
    QWidget* target = Target();
    if (target == nullptr) return false;
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(target, &event);
    return true;
}

}  // namespace testcontrolinput
