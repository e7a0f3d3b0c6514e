// The test control channel. Commands (UTF-8, one per line) and their replies (one line each):
//   ping                 pong
//   type <text>          ok: the text is committed to the focused widget as input-method text
//   key <name>           ok: Enter, Esc, Tab, F6, Ctrl+N ... pressed and released on the focus
//   answer <word>        ok: ok|cancel|yes|no|abort|retry|ignore, for the next message box
//   boxes                JSON list of the boxes so far: caption, text, type, answer (null: open)
//   log                  JSON string: the chat log pane's text
//   logsize              the chat log pane's width and height in pixels: "W H"
//   syslog               JSON string: the search dialog's system-message box
//   windows              JSON list of visible top-level windows: class, title, visible, active
//   focus                JSON: the focused widget's class and control id
//   field <id> <text>    ok: sets a control of the open dialog by its control id
//   click <id>           ok: clicks a button of the open dialog by its control id
//   control <id>         JSON: text, enabled and visible of a control of the open dialog
//   close                ok: closes the main window as its close box does
//   paints               the count of paint events of top-level windows so far
//   rss                  the peak resident set (VmHWM) in kB
//   stamps               JSON: monotonic ns of Enter presses, of lines added to the log and of
//                        the log's first paint after each
//   await-paint          ok at once; then, as a second line, the ns stamp of the log's next paint
//                        once it is done (nothing is asked of the client meanwhile)
// Anything else: "err <reason>". The reply of key, type, click and close is sent before the action
// runs: the action may open a dialog or a box whose own loop handles the next commands.
// While the program sits in a blocking socket wait, the channel's socket notifications are held
// back like every other; the paint count keeps growing and is also kept in the file that
// MIRELO_TEST_PAINTS names, which a test can read during such a stall.
#include "testcontrol/TestControl.h"

#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "framework/core/BlockingCall.h"
#include "framework/ui/app/CWinApp.h"
#include "framework/ui/dialogs/ControlId.h"
#include "framework/ui/edit/EditTextMirror.h"
#include "framework/ui/edit/WidgetText.h"
#include "framework/ui/windows/CWnd.h"
#include "testcontrol/TestControlBoxes.h"
#include "testcontrol/TestControlChannel.h"
#include "testcontrol/TestControlInput.h"
#include "testcontrol/TestControlProbe.h"

namespace {

QByteArray JsonString(const QString& s) {
    // A one-element array is the simplest way to have Qt quote a lone string.
    const QByteArray a = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    return a.mid(1, a.size() - 2);
}

QWidget* MainWindow() {
    if (CWnd* main = AfxGetMainWnd()) {
        if (QWidget* w = main->GetWidget()) return w;
    }
    return nullptr;
}

// The open dialog: the active modal one, else the first visible one.
QWidget* OpenDialog() {
    if (QWidget* w = QApplication::activeModalWidget()) return w;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && qobject_cast<QDialog*>(w) != nullptr) return w;
    }
    return nullptr;
}

// The chat log: the read-only multi-line edit of the main window.
QPlainTextEdit* LogPane() {
    QWidget* main = MainWindow();
    if (main == nullptr) return nullptr;
    for (QPlainTextEdit* edit : main->findChildren<QPlainTextEdit*>()) {
        if (edit->isReadOnly()) return edit;
    }
    return nullptr;
}

// The system-message box of the search dialog (control 1004), open or not.
QWidget* SysLogBox() {
    constexpr int kSysLogId = 1004;
    if (QWidget* dlg = OpenDialog()) {
        if (QWidget* w = controlid::Find(dlg, kSysLogId)) return w;
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (QWidget* box = controlid::Find(w, kSysLogId)) return box;
    }
    return nullptr;
}

QString TextOf(const QWidget* w) {
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w)) return EditTextMirror::PlainTextOf(plain);
    return widgettext::ToQt(widgettext::Get(w).view());
}

QString ClassOf(const QWidget* w) {
    if (const CWnd* wnd = CWnd::FromWidget(w))
        return QString::fromLatin1(wnd->GetRuntimeClass()->m_lpszClassName);
    return QString::fromLatin1(w->metaObject()->className());
}

QByteArray PeakRssKb() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return "err no /proc/self/status";
    // readAll: a /proc file reports size 0, so atEnd() holds from the start.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0);
    }
    return "err no VmHWM";
}

struct Reply {
    QByteArray text;
    std::function<void()> then;  // runs after the reply has been sent
};

class TestControl : public QObject {
public:
    TestControl(QObject* parent, const QString& path, const QByteArray& paintsPath)
        : QObject(parent), m_probe(new TestControlProbe(this, paintsPath)) {
        QByteArray error;
        if (!m_channel.Listen(QFile::encodeName(path), &error)) {
            std::fprintf(stderr, "test control: cannot listen on %s: %s\n", qPrintable(path),
                         error.constData());
        }
    }

private:
    // The socket's handler only queues: a command's action may run a nested loop (a dialog, a
    // box), and a socket does not signal again while its own handler is on the stack.
    void Queue(int id, QByteArray line) {
        m_queue.push_back({id, std::move(line)});
        QTimer::singleShot(0, this, [this] { Drain(); });
    }

    void Drain() {
        while (!m_queue.empty()) {
            // A blocking socket wait lets posted calls through; commands wait until it is over, as
            // every other notification does. A posted retry runs once per slice of the wait and,
            // once it is over, before the reading that the wait held goes on: a retry on a timer
            // would miss the loop's turn between two waits and wait behind the next one.
            if (AfxBlockingCallActive()) {
                QMetaObject::invokeMethod(
                    this, [this] { Drain(); }, Qt::QueuedConnection);
                return;
            }
            Pending next = std::move(m_queue.front());
            m_queue.pop_front();
            if (next.line == "await-paint") {
                m_channel.Reply(next.id, "ok");
                m_probe->AwaitPaint(
                    [this, id = next.id](std::int64_t ns) { m_channel.Reply(id, QByteArray::number(ns)); });
                continue;
            }
            Reply reply = Execute(next.line);
            m_channel.Reply(next.id, reply.text);
            if (reply.then) {
                // The action may nest a loop (a dialog); commands already queued must still reach it.
                if (!m_queue.empty()) QTimer::singleShot(0, this, [this] { Drain(); });
                reply.then();
            }
        }
    }

    Reply Execute(const QByteArray& line) {
        const qsizetype space = line.indexOf(' ');
        const QByteArray cmd = space < 0 ? line : line.left(space);
        const QByteArray arg = space < 0 ? QByteArray() : line.mid(space + 1);
        const QString text = QString::fromUtf8(arg);

        if (cmd == "ping") return {"pong", {}};
        if (cmd == "type") {
            if (QApplication::focusWidget() == nullptr) return {"err no focus", {}};
            return {"ok", [text] { testcontrolinput::Type(text); }};
        }
        if (cmd == "key") {
            if (QApplication::focusWidget() == nullptr && QApplication::activeWindow() == nullptr)
                return {"err no focus", {}};
            return {"ok", [text] {
                        if (!testcontrolinput::SendKey(text))
                            std::fprintf(stderr, "test control: key %s not sent\n", qPrintable(text));
                    }};
        }
        if (cmd == "answer") return {m_boxes.QueueAnswer(arg) ? "ok" : "err unknown answer", {}};
        if (cmd == "boxes") return {m_boxes.Json(), {}};
        if (cmd == "log") {
            const QPlainTextEdit* log = LogPane();
            return {log != nullptr ? JsonString(EditTextMirror::PlainTextOf(log)) : "null", {}};
        }
        if (cmd == "logsize") {
            const QPlainTextEdit* log = LogPane();
            if (log == nullptr) return {"err no log", {}};
            return {QByteArray::number(log->width()) + ' ' + QByteArray::number(log->height()), {}};
        }
        if (cmd == "syslog") {
            const QWidget* box = SysLogBox();
            return {box != nullptr ? JsonString(TextOf(box)) : "null", {}};
        }
        if (cmd == "windows") return {Windows(), {}};
        if (cmd == "focus") return {Focus(), {}};
        if (cmd == "field") return {Field(arg), {}};
        if (cmd == "click") return Click(arg);
        if (cmd == "control") return {Control(arg), {}};
        if (cmd == "close") {
            QWidget* window = MainWindow();
            if (window == nullptr || !window->isVisible()) return {"err no main window", {}};
            QPointer<QWidget> main(window);
            return {"ok", [main] {
                        if (!main.isNull()) main->close();
                    }};
        }
        if (cmd == "paints") return {QByteArray::number(m_probe->Paints()), {}};
        if (cmd == "rss") return {PeakRssKb(), {}};
        if (cmd == "stamps") return {m_probe->StampsJson(), {}};
        return {"err unknown command", {}};
    }

    static QByteArray Windows() {
        QJsonArray list;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) continue;
            QJsonObject o;
            o["class"] = ClassOf(w);
            o["title"] = w->windowTitle();
            o["visible"] = true;
            o["active"] = w->isActiveWindow();
            o["modal"] = w->isModal();
            list.append(o);
        }
        return QJsonDocument(list).toJson(QJsonDocument::Compact);
    }

    static QByteArray Focus() {
        const QWidget* w = QApplication::focusWidget();
        if (w == nullptr) return "null";
        QJsonObject o;
        o["class"] = ClassOf(w);
        o["id"] = controlid::Of(w);
        o["window"] = ClassOf(w->window());
        return QJsonDocument(o).toJson(QJsonDocument::Compact);
    }

    static QByteArray Field(const QByteArray& arg) {
        const qsizetype space = arg.indexOf(' ');
        bool okId = false;
        const int id = (space < 0 ? arg : arg.left(space)).toInt(&okId);
        if (!okId) return "err bad id";
        QWidget* dlg = OpenDialog();
        QWidget* control = dlg != nullptr ? controlid::Find(dlg, id) : nullptr;
        if (control == nullptr) return "err no such control";
        const QString text = space < 0 ? QString() : QString::fromUtf8(arg.mid(space + 1));
        widgettext::Set(control, widgettext::FromQt(text));
        return "ok";
    }

    static QByteArray Control(const QByteArray& arg) {
        bool okId = false;
        const int id = arg.trimmed().toInt(&okId);
        if (!okId) return "err bad id";
        QWidget* dlg = OpenDialog();
        const QWidget* control = dlg != nullptr ? controlid::Find(dlg, id) : nullptr;
        if (control == nullptr) return "null";
        QJsonObject o;
        o["class"] = ClassOf(control);
        o["text"] = TextOf(control);
        o["enabled"] = control->isEnabled();
        o["visible"] = control->isVisible();
        return QJsonDocument(o).toJson(QJsonDocument::Compact);
    }

    static Reply Click(const QByteArray& arg) {
        bool okId = false;
        const int id = arg.trimmed().toInt(&okId);
        if (!okId) return {"err bad id", {}};
        QWidget* dlg = OpenDialog();
        auto* found = dlg != nullptr ? qobject_cast<QAbstractButton*>(controlid::Find(dlg, id)) : nullptr;
        if (found == nullptr) return {"err no such button", {}};
        if (!found->isEnabled()) return {"err disabled", {}};
        QPointer<QAbstractButton> button(found);
        return {"ok", [button] {
                    if (!button.isNull()) button->click();
                }};
    }

    TestControlProbe* m_probe;
    TestControlBoxes m_boxes;
    TestControlChannel m_channel{[this](int id, QByteArray line) { Queue(id, std::move(line)); }};
    struct Pending {
        int id;
        QByteArray line;
    };
    std::deque<Pending> m_queue;
};

}  // namespace

namespace testcontrol {

void StartIfRequested() {
    const QByteArray path = qgetenv("MIRELO_TEST_CONTROL");
    if (path.isEmpty() || qApp == nullptr) return;
    static bool started = false;
    if (started) return;
    started = true;
    // A child of the application: it goes before the application does.
    new TestControl(qApp, QString::fromLocal8Bit(path), qgetenv("MIRELO_TEST_PAINTS"));
}

}  // namespace testcontrol
