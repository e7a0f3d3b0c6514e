// The bare window of the idle benchmark: the same kinds of widgets as the client's chat window
// (menu, toolbar, a read-only log over a focused input line, a status bar with four panes), in
// plain Qt, doing nothing of its own.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("idle baseline"));
    for (const char* name : {"File", "Edit", "View", "Help"})
        window.menuBar()->addMenu(QString::fromLatin1(name));
    QToolBar* tools = window.addToolBar(QStringLiteral("tools"));
    for (const char* name : {"Change", "Cut", "Copy", "Paste", "About"})
        tools->addAction(QString::fromLatin1(name));
    auto* splitter = new QSplitter(Qt::Vertical);
    auto* log = new QPlainTextEdit;
    log->setReadOnly(true);
    log->appendPlainText(QStringLiteral("partner: hello"));
    auto* input = new QLineEdit;
    splitter->addWidget(log);
    splitter->addWidget(input);
    window.setCentralWidget(splitter);
    window.statusBar()->addWidget(new QLabel(QStringLiteral("ready")), 1);
    for (const char* name : {"KANA", "CAP", "NUM", "SCRL"})
        window.statusBar()->addPermanentWidget(new QLabel(QString::fromLatin1(name)));
    window.resize(960, 720);
    window.show();
    input->setFocus();
    return QApplication::exec();
}
