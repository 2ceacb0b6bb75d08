#include "app/gui/mainwindow/StatusNotifierHost.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace pelto::gui {
namespace {

constexpr char Service[] = "org.kde.StatusNotifierWatcher";
constexpr char Path[] = "/StatusNotifierWatcher";
constexpr char Interface[] = "org.kde.StatusNotifierWatcher";
// A watcher that does not answer at once is taken for none; its signals still count.
constexpr int AnswerMs = 2000;

} // namespace

TStatusNotifierHost::TStatusNotifierHost(QObject* Parent) : QObject(Parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    FWatcher = new QDBusServiceWatcher(Service, bus,
                                       QDBusServiceWatcher::WatchForRegistration |
                                           QDBusServiceWatcher::WatchForUnregistration,
                                       this);
    connect(FWatcher, &QDBusServiceWatcher::serviceRegistered, this, [this] { Read(); });
    connect(FWatcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] { Set(false); });
    // Matched by name, so that they reach us from whichever watcher owns it.
    bus.connect(QString(), Path, Interface, "StatusNotifierHostRegistered", this,
                SLOT(HostRegistered()));
    bus.connect(QString(), Path, Interface, "StatusNotifierHostUnregistered", this,
                SLOT(HostUnregistered()));
    Read();
}

void TStatusNotifierHost::HostRegistered() {
    Set(true);
}

void TStatusNotifierHost::HostUnregistered() {
    // Another host may still be there.
    Read();
}

void TStatusNotifierHost::Read() {
    QDBusMessage call =
        QDBusMessage::createMethodCall(Service, Path, "org.freedesktop.DBus.Properties", "Get");
    call << QString(Interface) << QString("IsStatusNotifierHostRegistered");
    const QDBusMessage answer = QDBusConnection::sessionBus().call(call, QDBus::Block, AnswerMs);
    const QVariant value =
        answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty()
            ? answer.arguments().first().value<QDBusVariant>().variant()
            : QVariant();
    Set(value.toBool());
}

void TStatusNotifierHost::Set(bool Registered) {
    if (Registered == FRegistered)
        return;
    FRegistered = Registered;
    if (OnChanged)
        OnChanged();
}

} // namespace pelto::gui
