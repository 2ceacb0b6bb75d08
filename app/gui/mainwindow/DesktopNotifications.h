#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace pelto::gui {

// The desktop's notification server (org.freedesktop.Notifications on the session bus):
// the balloons of the tray as notifications of normal urgency that name the menu entry and
// whose click (the default action) runs OnClicked. User-interface thread only.
class TDesktopNotifications : public QObject {
    Q_OBJECT

  public:
    // The desktop entry the notifications belong to.
    static constexpr char DesktopEntry[] = "com.halvane.PeltoUpdater";

    explicit TDesktopNotifications(QObject* Parent = nullptr);

    // Whether a notification server runs (or is started on demand by the bus).
    bool ServerAvailable() const;
    // Sends the notification, replacing the one sent before; false when no server runs.
    // ActionLabel names the click, for servers that show it.
    bool Show(const QString& Title, const QString& Text);
    QString ActionLabel;
    std::function<void()> OnClicked;

  private slots:
    void ActionInvoked(uint Id, const QString& Action);
    void NotificationClosed(uint Id, uint Reason);

  private:
    uint FLastId = 0;
};

} // namespace pelto::gui
