#include "app/gui/shell/SingleInstance.h"

#include "foundation/Log.h"
#include "foundation/PrivateFolder.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace pelto::gui {
namespace {

// Empty when there is no folder of the user's own for it.
QString SocketPath() {
    const QString folder = RuntimeFolder();
    return folder.isEmpty() ? QString() : folder + "/PELTOTRAYWINDOW";
}

// A request or an answer is one decimal number on a line of its own.
constexpr int MaxLineLength = 16;

// The runtime folder's stand-in: never the shared temporary folder, where another user
// could hold the lock or listen on the socket first.
QString FallbackFolder() {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return cache.isEmpty() ? QString() : cache + "/pelto-updater";
}

const char* Problem(TPrivateFolderResult Result) {
    switch (Result) {
    case pfReady:
        break;
    case pfMissing:
        return "cannot be created";
    case pfLink:
        return "is a symbolic link";
    case pfNotOwned:
        return "is not a folder of this user's own";
    case pfOpen:
        return "is open to other users";
    }
    return "";
}

} // namespace

QString RuntimeFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && MakePrivateFolder(runtime.toStdString(), false) == pfReady)
        return runtime;
    const QString fallback = FallbackFolder();
    const TPrivateFolderResult result = MakePrivateFolder(fallback.toStdString(), true);
    if (result == pfReady)
        return fallback;
    WriteLog("Single instance: the folder " + fallback.toStdString() + " " + Problem(result));
    return {};
}

TInstanceLock::TInstanceLock() : FFolder(RuntimeFolder()) {
    if (FFolder.isEmpty())
        return;
    FLock = std::make_unique<QLockFile>(FFolder + "/PELTOTRAY.lock");
    // Only a lock whose process is gone is stale, however old it is.
    FLock->setStaleLockTime(0);
}

TInstanceLock::~TInstanceLock() = default;

bool TInstanceLock::CheckIn() {
    return FLock && FLock->tryLock(0);
}

bool SendRequest(int Request, int TimeoutMs) {
    const QString path = SocketPath();
    if (path.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(TimeoutMs))
        return false;
    socket.write(QByteArray::number(Request) + "\n");
    if (!socket.waitForBytesWritten(TimeoutMs))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(TimeoutMs))
            return false;
    }
    return socket.readLine(MaxLineLength).trimmed() == "1";
}

TRestoreServer::TRestoreServer(std::function<void()> OnRestore, std::function<void()> OnQuit,
                               QObject* Parent)
    : QObject(Parent), FOnRestore(std::move(OnRestore)), FOnQuit(std::move(OnQuit)),
      FServer(new QLocalServer(this)) {
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(FServer, &QLocalServer::newConnection, this, &TRestoreServer::Accept);
    const QString path = SocketPath();
    if (path.isEmpty())
        return; // logged: the restore request cannot reach this copy
    // We hold the instance lock, so a socket left there belongs to a copy that died.
    QLocalServer::removeServer(path);
    if (!FServer->listen(path))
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
    const bool quit = line == QByteArray::number(QuitRequest);
    if (restore) {
        WriteLog("Restore request received");
        FOnRestore();
    }
    Socket->write(restore || quit ? "1\n" : "0\n");
    Socket->flush();
    if (quit) {
        WriteLog("Quit request received");
        // The answer goes out before the program starts to end.
        Socket->waitForBytesWritten(1000);
        FOnQuit();
    }
}

} // namespace pelto::gui
