#include "framework/ui/InstanceChannel.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

#include "framework/core/Dispatch.h"
#include "framework/ui/CWnd.h"

namespace {

constexpr char kRequest[] = "raise\n";
constexpr char kRaised[] = "raised\n";
constexpr char kNoWindow[] = "none\n";
// A request is one short line; anything longer is not ours.
constexpr qint64 kMaxRequest = 64;

CString RuntimeDir()
{
    if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir != nullptr && dir[0] == '/') {
        struct stat st {};
        if (::stat(dir, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()
            && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0)
            return CString(dir);
    }
    return CString(QDir::tempPath().toLocal8Bit().toStdString());
}

void Answer(QLocalSocket* socket, const char* lpszName)
{
    if (socket->bytesAvailable() > kMaxRequest) {
        socket->abort();
        return;
    }
    if (!socket->canReadLine()) return;
    const QByteArray line = socket->readLine(kMaxRequest);
    BOOL raised = FALSE;
    if (line == kRequest) AfxGuardedDispatch([&] { raised = AfxRaiseMarkedWindow(lpszName); });
    socket->write(raised ? kRaised : kNoWindow);
    socket->disconnectFromServer();
}

}  // namespace

CString AfxInstancePath(const char* lpszName, const char* lpszSuffix)
{
    std::string name = lpszName != nullptr ? lpszName : "";
    for (char& c : name)
        if (c == '/' || c == '\0') c = '_';
    return RuntimeDir() + "/" + CString(name) + "-" + CString(std::to_string(::getuid())) + lpszSuffix;
}

BOOL AfxListenForSecondStarts(const char* lpszName)
{
    // The caller holds the instance lock, so a socket file left behind is a dead instance's.
    const QString path = QString::fromLocal8Bit(AfxInstancePath(lpszName, ".sock").GetString());
    QLocalServer::removeServer(path);
    auto* server = new QLocalServer(qApp);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        delete server;
        return FALSE;
    }
    const CString name(lpszName);
    QObject::connect(server, &QLocalServer::newConnection, server, [server, name] {
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, name] { Answer(socket, name); });
            if (socket->bytesAvailable() > 0) Answer(socket, name);
        }
    });
    return TRUE;
}

InstanceAnswer AfxAskRunningInstanceToRaise(const char* lpszName, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(QString::fromLocal8Bit(AfxInstancePath(lpszName, ".sock").GetString()));
    if (!socket.waitForConnected(timeoutMs)) return InstanceAnswer::NoAnswer;
    socket.write(kRequest);
    if (!socket.waitForBytesWritten(timeoutMs)) return InstanceAnswer::NoAnswer;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs)) return InstanceAnswer::NoAnswer;
        if (socket.bytesAvailable() > kMaxRequest) return InstanceAnswer::NoAnswer;
    }
    return socket.readLine(kMaxRequest) == kRaised ? InstanceAnswer::Raised : InstanceAnswer::NoWindow;
}

BOOL AfxRaiseMarkedWindow(const char* lpszName)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        CWnd* wnd = CWnd::FromWidget(widget);
        if (wnd == nullptr || wnd->GetProp(lpszName) == 0) continue;
        // A hidden window (still in its first search) stays hidden; what is over it comes forward.
        if (wnd->IsIconic()) wnd->ShowWindow(SW_RESTORE);
        if (widget->isVisible()) wnd->SetForegroundWindow();
        QWidget* popup = QApplication::activeModalWidget();
        if (popup == nullptr) popup = QApplication::activePopupWidget();
        if (popup != nullptr && popup != widget) {
            if (popup->isMinimized()) popup->showNormal();
            popup->raise();
            popup->activateWindow();
        }
        return TRUE;
    }
    return FALSE;
}
