#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QPushButton;
class QSystemTrayIcon;

namespace pelto::gui {

// The tray icon of the main window with its menu and balloons. Without a notification
// area (Available false) it keeps its state but shows nothing; the window then goes to the
// taskbar instead. User-interface thread only.
class TTrayPresence : public QObject {
    Q_OBJECT

  public:
    TTrayPresence(bool Available, const QIcon& Icon, QObject* Parent = nullptr);
    ~TTrayPresence() override;

    bool Available() const { return FAvailable; }
    // Shown exactly while the main window is in the tray.
    bool Visible() const { return FVisible; }
    void SetVisible(bool Visible);

    QString Hint() const { return FHint; }
    void SetHint(const QString& Hint);
    // Shows a balloon with the information icon.
    void ShowBalloon(const QString& Title, const QString& Text);
    void ClearBalloon();
    QString BalloonTitle() const { return FBalloonTitle; }
    QString BalloonText() const { return FBalloonText; }

    // The first item ("Open Pelto Updater") and the last ("Exit Pelto Updater"), whole
    // sentences in each language.
    void SetHandlers(std::function<void()> OnOpen, std::function<void()> OnExit);
    // An item that runs Button's click, inserted before the exit item, with its caption.
    void Mirror(QPushButton* Button);
    // Captions in the current language; mirrored items take their buttons' texts and
    // visibility.
    void UpdateCaptions();
    QMenu& Menu() { return *FMenu; }
    // Double click on the icon and click on a balloon.
    std::function<void()> OnRestore;

  private:
    bool FAvailable;
    bool FVisible = false;
    QString FHint;
    QString FBalloonTitle;
    QString FBalloonText;
    QSystemTrayIcon* FIcon;
    QMenu* FMenu;
    QAction* FOpenItem;
    QAction* FExitItem;
};

} // namespace pelto::gui
