// The baseline for the start-up measurement: a minimal Qt Widgets program with a main window of
// the same shape (menu, tool bar, status bar, a log above an input line), shown at once.
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// The same report as the program's, so both are timed the same way.
class ShownReporter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && watched->isWindowType() &&
            static_cast<QWindow*>(watched)->isExposed()) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::fprintf(stderr, "mirelo-shown %lld\n",
                         static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
            std::fflush(stderr);
            qApp->removeEventFilter(this);
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ShownReporter reporter;
    if (std::getenv("MIRELO_REPORT_SHOWN") != nullptr) app.installEventFilter(&reporter);

    QMainWindow window;
    window.setWindowTitle("baseline");
    QMenu* file = window.menuBar()->addMenu("File");
    file->addAction("New");
    file->addAction("Exit");
    window.menuBar()->addMenu("Edit")->addAction("Copy");
    QToolBar* tools = window.addToolBar("tools");
    tools->addAction("New");
    tools->addAction("Copy");
    window.statusBar()->showMessage("ready");
    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(new QPlainTextEdit);
    splitter->addWidget(new QLineEdit);
    window.setCentralWidget(splitter);
    window.resize(640, 480);
    window.show();
    return QApplication::exec();
}
