// The program as a child process for the process-level tests: the real application object, with
// the search, the link and the boxes scripted from the environment, and what it does written to
// stdout one line at a time.
//   PROBE_SEARCH  comma list, one per search: ok | cancel (the default when the list runs out)
//   PROBE_LINK    comma list, one per link attempt: 1 | 0 (0 when it runs out)
//   PROBE_BOXES   comma list of answers: yes | no | ok (yes or ok when it runs out)
//   PROBE_SHOWN   what to do once the main window is shown: filenew | minimize | (nothing)
//   PROBE_MODE    lock-only: hold the instance lock and answer second starts, with no window
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

#include "app/CMireloApp.h"
#include "app/CMireloDoc.h"
#include "framework/core/AfxResources.h"
#include "framework/core/Cp932.h"
#include "framework/ui/desktop/InstanceChannel.h"
#include "framework/ui/dialogs/AfxMessageBox.h"
#include "framework/ui/windows/CFrameWnd.h"
#include "res/ProgramResources.h"
#include "search/CPartnerSearchDlg.h"

namespace {

void Say(const std::string& line) {
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
}

std::deque<std::string> List(const char* name) {
    std::deque<std::string> items;
    const char* value = std::getenv(name);
    std::string all = value != nullptr ? value : "";
    std::size_t start = 0;
    while (start < all.size()) {
        const std::size_t comma = all.find(',', start);
        items.push_back(all.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return items;
}

std::string Pop(std::deque<std::string>& items, const char* fallback) {
    if (items.empty()) return fallback;
    std::string item = items.front();
    items.pop_front();
    return item;
}

class MainWindowWatcher;

class ProbeApp : public CMireloApp {
public:
    BOOL InitInstance() override;
    int ExitInstance() override {
        Say("exit-instance");
        return CMireloApp::ExitInstance();
    }
};

// Reports the main window's showing and state changes.
class MainWindowWatcher : public QObject {
public:
    explicit MainWindowWatcher(QObject* parent) : QObject(parent) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QMainWindow*>(watched);
        if (window == nullptr) return false;
        if (event->type() == QEvent::Show && !m_shown) {
            m_shown = true;
            Say("main-shown");
            const std::string action =
                std::getenv("PROBE_SHOWN") != nullptr ? std::getenv("PROBE_SHOWN") : "";
            QTimer::singleShot(0, [window, action] {
                if (action == "minimize") {
                    window->showMinimized();
                } else if (action == "filenew") {
                    static_cast<CFrameWnd*>(CWnd::FromWidget(window))->ExecuteCommand(ID_FILE_NEW);
                }
            });
        } else if (event->type() == QEvent::WindowStateChange) {
            Say(window->isMinimized() ? "main-minimized" : "main-restored");
        }
        return false;
    }

private:
    bool m_shown{false};
};

BOOL ProbeApp::InitInstance() {
    qApp->installEventFilter(new MainWindowWatcher(qApp));
    const BOOL ok = CMireloApp::InitInstance();
    Say(ok ? "init-true" : "init-false");
    return ok;
}

}  // namespace

// Before the application object, as in the program: its constructor loads the title.
[[maybe_unused]] static const bool g_resourcesSet = (AfxSetResources(res::ProgramResources()), true);

ProbeApp theApp;

int main(int argc, char** argv) {
    if (std::getenv("PROBE_MODE") != nullptr && std::string(std::getenv("PROBE_MODE")) == "lock-only") {
        QApplication app(argc, argv);
        CSingleInstanceLock lock;
        if (lock.Acquire("mirelo") != CSingleInstanceLock::Result::Acquired) return 3;
        if (!AfxListenForSecondStarts("mirelo")) return 4;
        Say("listening");
        return QApplication::exec();
    }

    static std::deque<std::string> searches = List("PROBE_SEARCH");
    static std::deque<std::string> links = List("PROBE_LINK");
    static std::deque<std::string> boxes = List("PROBE_BOXES");
    theApp.m_driverSteps = {
        [](CPartnerSearchDlg& dlg) {
            const std::string answer = Pop(searches, "cancel");
            Say("search channel=" + std::to_string(dlg.m_nChannelNo) + " " + answer);
            dlg.m_strHandleName = "abc";
            dlg.m_strRelayAddr = "127.0.0.1";
            return answer == "ok" ? IDOK : IDCANCEL;
        },
        [](CMireloDoc&, const char*, const char*, int) { return Pop(links, "0") == "1" ? TRUE : FALSE; }};
    AfxSetMessageBoxPresenter([](const MessageBoxRequest& request) {
        Say("box " + cp932::ToUtf8(request.text.view()));
        const std::string answer = Pop(boxes, (request.type & MB_TYPEMASK) == MB_YESNO ? "yes" : "ok");
        return answer == "yes" ? IDYES : answer == "no" ? IDNO : IDOK;
    });
    std::atexit([] { Say("atexit"); });
    return AfxWinMain(argc, argv);
}
