#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QMenu;
class QPushButton;
class QSystemTrayIcon;
class QTimer;

namespace pelto::gui {

class TDesktopNotifications;

// The tray icon of the main window with its menu and balloons. "In the tray" (Visible) is
// the window's state; the icon shows only while the desktop also has a notification area
// (Available), which may come and go while the program runs. Balloons go to the desktop's
// notification server where one runs, to the tray icon otherwise. User-interface thread
// only.
class TTrayPresence : public QObject {
    Q_OBJECT

  public:
    // Available unknown: the platform is asked when it is first needed.
    TTrayPresence(std::optional<bool> Available, const QIcon& Icon, QObject* Parent = nullptr);
    ~TTrayPresence() override;

    bool Available() const;
    // A notification area that appeared or went away; OnAvailabilityChanged hears of it.
    void SetAvailable(bool Available);
    // Asks the platform every IntervalMs whether a notification area exists.
    void FollowAvailability(int IntervalMs);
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

    mutable std::optional<bool> FAvailable;
    bool FVisible = false;
    QString FHint;
    QString FBalloonTitle;
    QString FBalloonText;
    QSystemTrayIcon* FIcon;
    QMenu* FMenu;
    QAction* FOpenItem;
    QAction* FExitItem;
    QTimer* FFollow = nullptr;
    TDesktopNotifications* FNotifications = nullptr;
};

} // namespace pelto::gui
