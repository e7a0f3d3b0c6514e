// The baseline for the start-up measurement: a minimal Qt Widgets program with a main window of
// the same shape (menu, tool bar, status bar, a log above an input line), shown at once. With
// --japanese its texts are Japanese, in the one Japanese font the program uses for all its texts,
// so that both pay for the same font.
#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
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
#include <cstring>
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
    const bool japanese = argc > 1 && std::strcmp(argv[1], "--japanese") == 0;
    QApplication app(argc, argv);
    ShownReporter reporter;
    if (std::getenv("MIRELO_REPORT_SHOWN") != nullptr) app.installEventFilter(&reporter);
    const QString family = QStringLiteral("Noto Sans CJK JP");
    if (japanese && QFontDatabase::hasFamily(family)) {
        QFont font = QApplication::font();
        font.setFamily(family);
        font.setStyleStrategy(QFont::NoFontMerging);
        QApplication::setFont(font);
    }
    auto text = [japanese](const char* en, const char* ja) { return QString::fromUtf8(japanese ? ja : en); };

    QMainWindow window;
    window.setWindowTitle("baseline");
    QMenu* file = window.menuBar()->addMenu(text("File", "ファイル(&F)"));
    file->addAction(text("New", "新規作成(&N)"));
    file->addAction(text("Exit", "終了(&X)"));
    window.menuBar()->addMenu(text("Edit", "編集(&E)"))->addAction(text("Copy", "コピー(&C)"));
    QToolBar* tools = window.addToolBar("tools");
    tools->addAction(text("New", "新規"));
    tools->addAction(text("Copy", "コピー"));
    window.statusBar()->showMessage(text("ready", "レディ"));
    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(new QPlainTextEdit);
    splitter->addWidget(new QLineEdit);
    window.setCentralWidget(splitter);
    window.resize(640, 480);
    window.show();
    return QApplication::exec();
}
