#include "app/gui/mainwindow/StatusNotifierHost.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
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
    connect(FWatcher, &QDBusServiceWatcher::serviceRegistered, this, [this] { ReadLater(); });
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
    ReadLater();
}

namespace {

QDBusMessage HostRegisteredCall() {
    QDBusMessage call =
        QDBusMessage::createMethodCall(Service, Path, "org.freedesktop.DBus.Properties", "Get");
    call << QString(Interface) << QString("IsStatusNotifierHostRegistered");
    return call;
}

bool HostRegisteredAnswer(const QDBusMessage& Answer) {
    return Answer.type() == QDBusMessage::ReplyMessage && !Answer.arguments().isEmpty() &&
           Answer.arguments().first().value<QDBusVariant>().variant().toBool();
}

} // namespace

void TStatusNotifierHost::Read() {
    Set(HostRegisteredAnswer(
        QDBusConnection::sessionBus().call(HostRegisteredCall(), QDBus::Block, AnswerMs)));
}

void TStatusNotifierHost::ReadLater() {
    // A watcher slow to answer must not stop the window; only the answer to the latest
    // question counts, so that an old one arriving late never undoes a newer.
    const quint64 question = ++FQuestions;
    auto* pending = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(HostRegisteredCall(), AnswerMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, question](QDBusPendingCallWatcher* Call) {
                Call->deleteLater();
                if (question == FQuestions)
                    Set(HostRegisteredAnswer(Call->reply()));
            });
}

void TStatusNotifierHost::Set(bool Registered) {
    if (Registered == FRegistered)
        return;
    FRegistered = Registered;
    if (OnChanged)
        OnChanged();
}

} // namespace pelto::gui
