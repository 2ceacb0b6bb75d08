#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace pelto::gui {

// The restore request a second start sends to the running copy, answered with 1.
constexpr int RestoreRequest = 1124;
// The request of "--quit" (the menu entry's Quit action): the running copy ends as Exit
// does, after answering 1.
constexpr int QuitRequest = 1125;

// Where the lock and the restore socket live: the user's runtime folder, or without one
// (XDG_RUNTIME_DIR unset, or not the user's own) the folder "pelto-updater" in the user's
// cache folder, made the user's alone. Empty, and logged, when neither can be had.
QString RuntimeFolder();

// The check-in of the one running copy: a per-user lock file named after "PELTOTRAY". The
// lock of a copy that died is taken over.
class TInstanceLock {
  public:
    TInstanceLock();
    ~TInstanceLock();
    // False when there is no folder of the user's own to hold the lock.
    bool Usable() const { return FLock != nullptr; }
    // True when this is the only copy; it keeps the lock while this object lives.
    bool CheckIn();

  private:
    QString FFolder;
    std::unique_ptr<QLockFile> FLock;
};

// Sends Request to the running copy and waits up to TimeoutMs for the answer. True when it
// answered 1; a copy that is still starting (no socket yet) gets nothing.
bool SendRequest(int Request, int TimeoutMs = 5000);
// Asks the running copy to show its window.
inline bool SendRestoreRequest(int TimeoutMs = 5000) {
    return SendRequest(RestoreRequest, TimeoutMs);
}

// The running copy's side: a per-user local socket named after "PELTOTRAYWINDOW", open to
// the user alone. The request 1124 runs OnRestore and is then answered with 1; 1125 is
// answered with 1 and then runs OnQuit; both on this thread. Anything else is answered
// with 0. One request per connection, sent within a second of connecting; of more than
// sixteen connections waiting at once, the oldest is let go for the newest.
class TRestoreServer : public QObject {
    Q_OBJECT

  public:
    TRestoreServer(std::function<void()> OnRestore, std::function<void()> OnQuit,
                   QObject* Parent = nullptr);
    ~TRestoreServer() override;
    bool Listening() const { return FListener >= 0; }

  private:
    struct TPeer;
    void Accept();
    void Read(TPeer* Peer);
    void Drop(TPeer* Peer);

    std::function<void()> FOnRestore;
    std::function<void()> FOnQuit;
    QString FPath;
    int FListener = -1;
    QSocketNotifier* FNotifier = nullptr;
    std::vector<std::unique_ptr<TPeer>> FPeers;
};

} // namespace pelto::gui
