#include "app/gui/platform/SingleInstance.h"

#include "foundation/Log.h"
#include "foundation/platform/Descriptor.h"
#include "foundation/platform/PrivateFolder.h"

#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

namespace pelto::gui {
namespace {

// Empty when there is no folder of the user's own for it.
QString SocketPath() {
    const QString folder = RuntimeFolder();
    return folder.isEmpty() ? QString() : folder + "/PELTOTRAYWINDOW";
}

// A request or an answer is one decimal number on a line of its own.
constexpr int MaxLineLength = 16;
// Connections waiting for their line at one time.
constexpr size_t MaxPeers = 16;
// A second start and "--quit" send their line as soon as they are connected: a peer that
// has not within this time holds a place that another needs.
constexpr int PeerDeadlineMs = 1000;
// How long listening pauses while the program has no descriptor to spare.
constexpr int AcceptPauseMs = 200;

// False when Path does not fit a socket address.
bool SocketAddress(const QString& Path, sockaddr_un& Address) {
    const QByteArray path = QFile::encodeName(Path);
    if (static_cast<size_t>(path.size()) >= sizeof Address.sun_path)
        return false;
    Address.sun_family = AF_UNIX;
    std::memcpy(Address.sun_path, path.constData(), static_cast<size_t>(path.size()) + 1);
    return true;
}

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
    sockaddr_un address{};
    if (path.isEmpty() || !SocketAddress(path, address))
        return false;
    const TDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.Fd < 0)
        return false;
    // Bounds the connect, which waits while the running copy's queue is full.
    const timeval timeout{TimeoutMs / 1000, static_cast<suseconds_t>(TimeoutMs % 1000) * 1000};
    ::setsockopt(socket.Fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    if (::connect(socket.Fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return false;
    const std::string request = std::to_string(Request) + "\n";
    if (::send(socket.Fd, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size()))
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    QByteArray answer;
    while (!answer.contains('\n')) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd readable{socket.Fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char buffer[MaxLineLength + 1];
        const ssize_t got = ::recv(socket.Fd, buffer, sizeof buffer, 0);
        if (got <= 0 || answer.size() + got > MaxLineLength + 1)
            return false;
        answer.append(buffer, got);
    }
    return answer.left(answer.indexOf('\n')).trimmed() == "1";
}

// One connection to the restore socket, read until its line is complete.
struct TRestoreServer::TPeer {
    TDescriptor Socket;
    QSocketNotifier* Notifier = nullptr;
    QTimer* Deadline = nullptr;
    QByteArray Line;
};

TRestoreServer::TRestoreServer(std::function<void()> OnRestore, std::function<void()> OnQuit,
                               QObject* Parent)
    : QObject(Parent), FOnRestore(std::move(OnRestore)), FOnQuit(std::move(OnQuit)),
      FPath(SocketPath()) {
    sockaddr_un address{};
    if (FPath.isEmpty())
        return; // logged: the restore request cannot reach this copy
    if (!SocketAddress(FPath, address)) {
        WriteLog("Restore socket: cannot listen: the path is too long: " + FPath.toStdString());
        return;
    }
    TDescriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    const QByteArray path = QFile::encodeName(FPath);
    // We hold the instance lock, so a socket left there belongs to a copy that died.
    ::unlink(path.constData());
    if (listener.Fd < 0 ||
        ::bind(listener.Fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(path.constData(), S_IRUSR | S_IWUSR) != 0 ||
        ::listen(listener.Fd, SOMAXCONN) != 0) {
        WriteLog(std::string("Restore socket: cannot listen: ") + std::strerror(errno));
        return;
    }
    FListener = listener.Release();
    FNotifier = new QSocketNotifier(FListener, QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TRestoreServer::Accept);
}

TRestoreServer::~TRestoreServer() {
    if (FListener < 0)
        return;
    ::close(FListener);
    ::unlink(QFile::encodeName(FPath).constData());
}

void TRestoreServer::Accept() {
    for (;;) {
        TDescriptor socket(::accept4(FListener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (socket.Fd < 0) {
            // EAGAIN: none left. Out of descriptors, the connection stays waiting and the
            // notice would come again at once: listening pauses instead of spinning.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                FNotifier->setEnabled(false);
                QTimer::singleShot(AcceptPauseMs, this, [this] { FNotifier->setEnabled(true); });
            }
            return;
        }
        // Only the user's own programs reach the socket; still, a flood of idle
        // connections must neither take every descriptor nor keep out the newest one,
        // which is the most likely to be a second start with its line on the way.
        if (FPeers.size() >= MaxPeers)
            Drop(FPeers.front().get());
        auto peer = std::make_unique<TPeer>();
        peer->Socket = std::move(socket);
        peer->Notifier = new QSocketNotifier(peer->Socket.Fd, QSocketNotifier::Read, this);
        connect(peer->Notifier, &QSocketNotifier::activated, this,
                [this, raw = peer.get()] { Read(raw); });
        peer->Deadline = new QTimer(this);
        peer->Deadline->setSingleShot(true);
        connect(peer->Deadline, &QTimer::timeout, this, [this, raw = peer.get()] { Drop(raw); });
        peer->Deadline->start(PeerDeadlineMs);
        FPeers.push_back(std::move(peer));
        Read(FPeers.back().get());
    }
}

void TRestoreServer::Read(TPeer* Peer) {
    char buffer[MaxLineLength + 1];
    const ssize_t got = ::recv(Peer->Socket.Fd, buffer, sizeof buffer, 0);
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (got <= 0) {
        Drop(Peer); // gone, or broken
        return;
    }
    Peer->Line.append(buffer, got);
    const qsizetype end = Peer->Line.indexOf('\n');
    if (end < 0) {
        // A peer that sends no line end within reason is cut off.
        if (Peer->Line.size() > MaxLineLength)
            Drop(Peer);
        return;
    }
    // Its line is in: the deadline has done its work, and must not end the peer while the
    // request runs.
    Peer->Deadline->stop();
    const QByteArray line = Peer->Line.left(end).trimmed();
    const bool restore = line == QByteArray::number(RestoreRequest);
    const bool quit = line == QByteArray::number(QuitRequest);
    // The second start waits while the window is shown and activated: ended at once, it
    // could leave the window shown without the keyboard's focus.
    if (restore) {
        WriteLog("Restore request received");
        FOnRestore();
    }
    // Two bytes into a fresh connection: the send does not wait. The quit's answer goes
    // out before the program starts to end.
    ::send(Peer->Socket.Fd, restore || quit ? "1\n" : "0\n", 2, MSG_NOSIGNAL);
    Drop(Peer);
    if (quit) {
        WriteLog("Quit request received");
        FOnQuit();
    }
}

void TRestoreServer::Drop(TPeer* Peer) {
    // The notifier or the timer may be the one whose signal runs now.
    Peer->Notifier->setEnabled(false);
    Peer->Notifier->deleteLater();
    Peer->Deadline->stop();
    Peer->Deadline->deleteLater();
    std::erase_if(FPeers,
                  [Peer](const std::unique_ptr<TPeer>& Each) { return Each.get() == Peer; });
}

} // namespace pelto::gui
