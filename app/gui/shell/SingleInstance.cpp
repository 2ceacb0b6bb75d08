#include "app/gui/shell/SingleInstance.h"

#include "foundation/Log.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace pelto::gui {
namespace {

QString SocketPath() {
    return RuntimeFolder() + "/PELTOTRAYWINDOW";
}

// A request or an answer is one decimal number on a line of its own.
constexpr int MaxLineLength = 16;

} // namespace

QString RuntimeFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    QDir().mkpath(folder);
    return folder;
}

TInstanceLock::TInstanceLock() : FLock(RuntimeFolder() + "/PELTOTRAY.lock") {
    // Only a lock whose process is gone is stale, however old it is.
    FLock.setStaleLockTime(0);
}

bool TInstanceLock::CheckIn() {
    return FLock.tryLock(0);
}

bool SendRestoreRequest(int TimeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(SocketPath());
    if (!socket.waitForConnected(TimeoutMs))
        return false;
    socket.write(QByteArray::number(RestoreRequest) + "\n");
    if (!socket.waitForBytesWritten(TimeoutMs))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(TimeoutMs))
            return false;
    }
    return socket.readLine(MaxLineLength).trimmed() == "1";
}

TRestoreServer::TRestoreServer(std::function<void()> OnRestore, QObject* Parent)
    : QObject(Parent), FOnRestore(std::move(OnRestore)), FServer(new QLocalServer(this)) {
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(FServer, &QLocalServer::newConnection, this, &TRestoreServer::Accept);
    // We hold the instance lock, so a socket left there belongs to a copy that died.
    QLocalServer::removeServer(SocketPath());
    if (!FServer->listen(SocketPath()))
        WriteLog("Restore socket: cannot listen: " + FServer->errorString().toStdString());
}

TRestoreServer::~TRestoreServer() {
    FServer->close();
}

bool TRestoreServer::Listening() const {
    return FServer->isListening();
}

void TRestoreServer::Accept() {
    while (QLocalSocket* socket = FServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { Answer(socket); });
        if (socket->canReadLine())
            Answer(socket);
    }
}

void TRestoreServer::Answer(QLocalSocket* Socket) {
    if (!Socket->canReadLine()) {
        // A peer that sends no line end within reason is cut off.
        if (Socket->bytesAvailable() > MaxLineLength)
            Socket->abort();
        return;
    }
    const QByteArray line = Socket->readLine(MaxLineLength + 1).trimmed();
    const bool restore = line == QByteArray::number(RestoreRequest);
    if (restore) {
        WriteLog("Restore request received");
        FOnRestore();
    }
    Socket->write(restore ? "1\n" : "0\n");
    Socket->flush();
}

} // namespace pelto::gui
