/*
 * Sends notifications over the session bus and follows the fate of the latest one. Show makes an
 * asynchronous call whose reply brings the server's id into FLastId; the next Show passes that id
 * on to replace the notification, and both slots use it to tell their own signals from those about
 * other programs' notifications. Replies and signals arrive through the event loop.
 */
#include "app/gui/mainwindow/DesktopNotifications.h"

#include "foundation/Log.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace pelto::gui {
namespace {

constexpr char Service[] = "org.freedesktop.Notifications";
constexpr char Path[] = "/org/freedesktop/Notifications";
constexpr char Interface[] = "org.freedesktop.Notifications";
constexpr char DefaultAction[] = "default";
// The urgency levels: 0 low, 1 normal, 2 critical.
constexpr uchar NormalUrgency = 1;
// The server's own expiry.
constexpr int ServerTimeout = -1;

} // namespace

TDesktopNotifications::TDesktopNotifications(QObject* Parent) : QObject(Parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // The slots are found by their text signatures, which must match the signals' argument types:
    // changing a slot's parameters means changing the string here too.
    bus.connect(Service, Path, Interface, "ActionInvoked", this,
                SLOT(ActionInvoked(uint, QString)));
    bus.connect(Service, Path, Interface, "NotificationClosed", this,
                SLOT(NotificationClosed(uint, uint)));
}

bool TDesktopNotifications::ServerAvailable() const {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (bus.interface()->isServiceRegistered(Service))
        return true;
    const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(Service);
}

bool TDesktopNotifications::Show(const QString& Title, const QString& Text) {
    if (!ServerAvailable())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, "Notify");
    QVariantMap hints;
    // The value must travel as a byte, which is why the constant is a uchar: an int would go out
    // as another D-Bus type.
    hints.insert("urgency", QVariant::fromValue(NormalUrgency));
    hints.insert("desktop-entry", QString(DesktopEntry));
    // The order and types of these arguments are fixed by the Notify method. An FLastId of 0 asks
    // for a new notification instead of replacing one.
    call << QString("Pelto Updater") << FLastId << QString("pelto-updater") << Title << Text
         << QStringList{DefaultAction, ActionLabel} << hints << ServerTimeout;
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    // True from Show therefore means sent, not shown: an error comes back later, is only logged,
    // and leaves FLastId as it was.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* W) {
        const QDBusPendingReply<uint> reply = *W;
        if (reply.isError())
            WriteLog("Notification not shown: " + reply.error().message().toStdString());
        else
            FLastId = reply.value();
        W->deleteLater();
    });
    // Not its title: that is in the user's language, and the log is in English.
    WriteLog("Notification sent");
    return true;
}

void TDesktopNotifications::ActionInvoked(uint Id, const QString& Action) {
    // 0 stands for no notification, so it must not match an FLastId that is 0 as well.
    if (Id == 0 || Id != FLastId || Action != DefaultAction)
        return;
    WriteLog("Notification clicked");
    if (OnClicked)
        OnClicked();
}

void TDesktopNotifications::NotificationClosed(uint Id, uint) {
    if (Id == FLastId)
        FLastId = 0;
}

} // namespace pelto::gui
