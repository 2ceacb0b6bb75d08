#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QMenu;
class QPushButton;
class QSystemTrayIcon;

namespace pelto::gui {

class TDesktopNotifications;
class TStatusNotifierHost;
class TXEmbedTray;

// The tray icon of the main window with its menu and balloons. "In the tray" (Visible) is
// the window's state; the icon shows only while the desktop also has a notification area
// (Available), which may come and go while the program runs. Balloons go to the desktop's
// notification server where one runs, to the tray icon otherwise. Qt's tray icon is made
// only once there is a notification area to show it in: its first making settles for the
// whole process whether it speaks StatusNotifierItem (a host was registered then) or XEmbed.
// User-interface thread only.
class TTrayPresence : public QObject {
    Q_OBJECT

  public:
    // Available unknown: the platform is asked when it is first needed. IconPath: the icon's
    // picture, read only when the icon is first made.
    TTrayPresence(std::optional<bool> Available, const QString& IconPath,
                  QObject* Parent = nullptr);
    ~TTrayPresence() override;

    // Asked of the desktop when first needed.
    bool Available();
    // A notification area that appeared or went away; OnAvailabilityChanged hears of it.
    void SetAvailable(bool Available);
    // Follows the desktop's notification areas (a StatusNotifierItem host on the session bus,
    // an XEmbed tray on X11) from their own signals; Available is theirs from then on.
    void FollowAvailability();
    // In the tray: set exactly while the main window is in the tray.
    bool Visible() const { return FVisible; }
    void SetVisible(bool Visible);

    QString Hint() const { return FHint; }
    void SetHint(const QString& Hint);
    // Shows a balloon with the information icon while in the tray.
    void ShowBalloon(const QString& Title, const QString& Text);
    void ClearBalloon();
    QString BalloonTitle() const { return FBalloonTitle; }
    QString BalloonText() const { return FBalloonText; }
    // Where balloons go while in the tray; none for Qt's own balloon.
    void SetNotifications(TDesktopNotifications* Notifications) { FNotifications = Notifications; }

    // The first item ("Open Pelto Updater") and the last ("Exit Pelto Updater"), whole
    // sentences in each language.
    void SetHandlers(std::function<void()> OnOpen, std::function<void()> OnExit);
    // An item that runs Button's click, inserted before the exit item, with its caption.
    void Mirror(QPushButton* Button);
    // Captions in the current language; mirrored items take their buttons' texts and
    // visibility.
    void UpdateCaptions();
    QMenu& Menu() { return *FMenu; }
    // A click on the icon (single, as StatusNotifierItem panels send it, or double) and on a
    // balloon.
    std::function<void()> OnRestore;
    std::function<void(bool Available)> OnAvailabilityChanged;

  private:
    void ShowIcon();
    // Qt's icon with its menu, hint and clicks; made on first need.
    QSystemTrayIcon& Icon();
    // What the followed notification areas offer the icon: any, before it is made; then
    // the kind it speaks.
    bool FollowedAvailable() const;

    std::optional<bool> FAvailable;
    bool FFollow = false;
    bool FVisible = false;
    QString FHint;
    QString FBalloonTitle;
    QString FBalloonText;
    QString FIconPath;
    QSystemTrayIcon* FIcon = nullptr;
    // Whether the icon, once made, speaks StatusNotifierItem.
    bool FIconOnBus = false;
    QMenu* FMenu;
    // Since the last single click on the icon.
    QElapsedTimer FClicked;
    QAction* FOpenItem;
    QAction* FExitItem;
    TStatusNotifierHost* FHost = nullptr;
    TXEmbedTray* FEmbedTray = nullptr;
    TDesktopNotifications* FNotifications = nullptr;
};

} // namespace pelto::gui
