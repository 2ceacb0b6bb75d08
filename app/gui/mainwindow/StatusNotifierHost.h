#pragma once

#include <QObject>

#include <functional>

class QDBusServiceWatcher;

namespace pelto::gui {

// Whether a StatusNotifierItem host (a panel's notification area) is registered with the
// StatusNotifierWatcher on the session bus, followed from the bus's own signals: the
// watcher's name appearing and going, and the hosts it announces. Without a session bus
// there is never a host. User-interface thread only.
class TStatusNotifierHost : public QObject {
    Q_OBJECT

  public:
    // Asks the watcher once, waiting for its answer (the start decides by it whether the
    // window hides in a tray); from then on listens, and asks again without waiting.
    explicit TStatusNotifierHost(QObject* Parent = nullptr);

    bool Registered() const { return FRegistered; }
    // A host that came or went.
    std::function<void()> OnChanged;

  private slots:
    void HostRegistered();
    void HostUnregistered();

  private:
    // Reads the watcher's IsStatusNotifierHostRegistered and tells of a change: at once,
    // or when the answer arrives.
    void Read();
    void ReadLater();
    void Set(bool Registered);

    QDBusServiceWatcher* FWatcher = nullptr;
    bool FRegistered = false;
    quint64 FQuestions = 0;
};

} // namespace pelto::gui
