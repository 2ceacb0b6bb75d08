#pragma once

#include "app/gui/mainwindow/RowView.h"
#include "app/presenter/DrawerItems.h"
#include "app/presenter/TrayTexts.h"
#include "foundation/Object.h"
#include "foundation/PeltoTypes.h"
#include "update/engine/ConnectThread.h"
#include "update/engine/UpdateSession.h"
#include "update/selfupdate/AppSelfUpdate.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <array>
#include <exception>
#include <future>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSocketNotifier;

namespace pelto {
class TLanguageManager;
class TPuSettings;
} // namespace pelto

namespace pelto::gui {

class TDevicePicture;
class TManualUpdateForm;
class TRestoreServer;
class TSideDrawer;
class TTrayPresence;

// How the window starts: the command line (program path first) and whether the desktop
// has a notification area.
struct TMainFormStart {
    QStringList Arguments;
    // Whether the desktop has a notification area; unknown: asked of the desktop when first
    // needed (a round trip to it, which a window shown at the start makes after its first
    // paint).
    std::optional<bool> TrayAvailable;
    // Whether a second start may reach this window (the program; not the tests).
    bool ListenForRestore = false;
    // Whether the window follows a notification area that comes or goes while it runs, and
    // sends its balloons to the desktop's notification server (the program; not the tests).
    bool FollowTray = false;
    bool DesktopNotifications = false;
    static TMainFormStart FromApplication();
};

// The program's main window and the user-interface face of the connection thread: the
// connected device (or a chooser among several), its picture and three update rows; the
// side drawer; the tray presence; the restore socket of a second start. Owns the connection
// thread, the settings and the language manager. User-interface thread only; the
// connection thread's events and the devices' Changed arrive here as blocking hand-overs.
class TPuMainForm : public QWidget {
    Q_OBJECT

  public:
    explicit TPuMainForm(const TMainFormStart& Start = TMainFormStart::FromApplication());
    ~TPuMainForm() override;
    TPuMainForm(const TPuMainForm&) = delete;
    TPuMainForm& operator=(const TPuMainForm&) = delete;

    // The connection thread's events.
    void DeviceConnected(TObject* Sender, const TPeltoInfoList& ADevices);
    void DeviceDisconnected(TObject* Sender, const TPeltoInfoList& ADevices);
    void VersionUpdateReady(TObject* Sender);
    void AppUpdateReady(TObject* Sender);
    void DoRefresh(TObject* Sender);
    void DoException(TObject* Sender, const std::exception& AException);

    // The tray: from any state to the tray, or to a shown window.
    void SendToTray();
    void ShowFromTray();
    // Start in the tray: no window is mapped, only the tray icon shows.
    void SendToTrayInit();
    // Ends the program: Exit of the tray menu or the drawer, a quit request, a signal.
    void TrayExitClick();
    bool Ending() const { return FEnding; }
    void ButtonAppUpdateClick();
    void LanguageChanged(TObject* Sender);

    // The device shown: the chooser's when several are known.
    TPeltoInfo* SelectedDevice() {
        const TSessionDevice* device = SelectedEntry();
        return device ? device->Dev.get() : nullptr;
    }
    TConnectThread* ConThrd() const { return FConThrd.get(); }
    TTrayPresence& Tray() const { return *FTray; }
    // Whether the program restarts into its newly installed version when the window goes.
    bool DoUpdate() const { return FDoUpdate; }
    // The program's own update through the package manager; null until one was asked for.
    TAppSelfUpdate* SelfUpdate() const { return FSelfUpdate.get(); }
    bool PostInstall() const { return FPostInstall; }
    int ClickCount() const { return FClickCount; }
    // The resource name of the picture shown.
    QString PictureName() const { return FPictureName; }
    // Shows the picture of that resource name; a missing one leaves the picture as it was.
    void ShowPicture(const QString& Name);
    bool HasSwitch(const QString& Switch) const;

  protected:
    void closeEvent(QCloseEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

  private:
    struct TRowControls {
        QLabel* Name = nullptr;
        QLabel* Status = nullptr;
        QProgressBar* Progress = nullptr;
        QLabel* ProgressText = nullptr;
        QPushButton* Button = nullptr;
        QPushButton* Corner = nullptr;
        std::string Title;
        // What the row shows now; nothing before its first fill.
        std::optional<TRowView> Shown;
    };

    // The window's own type, size and ground; then its controls, shown with it.
    void SetUpWindow();
    // "Pelto Updater" and the version, in the language in effect.
    void SetCaption();
    void CreateControls();
    // The size of the device picture.
    static QSize PictureRoom();
    TRowControls CreateRow(QWidget* Parent, const char* Kind, int Top);
    void InitSidePanel();
    void InitTrayIcon();
    void TrayAvailabilityChanged(bool Available);
    // "Exit" in the drawer only where there is no tray menu to hold it.
    void ShowExitInDrawer();
    void StartConnection();
    // Starts the news feed's fetch and the connection thread, once.
    void StartWork();
    void Retranslate();
    void NameControls();
    void ChainTabOrder();
    // The first control of the selected device's rows that takes the focus, else the next
    // one along the Tab chain.
    void FocusFirstControl();
    // A row's control with the keyboard's focus is to stop taking it (its button hides
    // after a click): the focus waits on the window, not on the next control along the
    // chain (the link), until PlaceRowFocus gives it to the row's Cancel or button, or,
    // once the row has settled without either, to another row's control.
    void HoldRowFocus(TRowControls& Row, bool ButtonKept, bool CancelKept);
    void PlaceRowFocus(TRowControls& Row, bool Settled);
    // The drawer by keyboard: opens it with the focus on its first button, or closes it.
    void ToggleDrawer();
    void UpdateTrayHint();
    void SelectLanguage();

    void RefreshView();
    void ShowRows(bool Visible);
    void ShowRowState(TUpdateType UpdateType);
    void ShowDeviceCombo();
    void HideDeviceCombo();
    void RebuildDeviceList();
    void UpdateDeviceImage();
    void ShowWhatsNew(bool Shown);
    void SetWhatsNewText();
    void FitCancelButtons();
    void FitAirspaceTitle();

    void StartUpdate(TUpdateType UpdateType);
    void CancelRowUpdate(TUpdateType UpdateType);
    void ButtonRepairClick();
    void SideButtonSettingsClick();
    void SideButtonTroubleshootingClick();
    void SideButtonAboutClick();
    void LabelWhatsNewClick();
    void ImagePeltoMouseUp(Qt::MouseButton Button, QPoint Position);
    // LogText: what the balloon tells of, in English, for the log.
    void ShowUpdatesBalloon(const presenter::TBalloon& Balloon);
    // Asks the package manager for the newer version, or says how to get it by hand.
    // Interactive: the user clicked for it; the automatic install asks for no password.
    void InstallAppUpdate(bool Interactive);
    // A newer version for the user to install: "Update ready" in the drawer (with ToolTip)
    // and, in the tray, the balloon.
    void OfferAppUpdate(const QString& ToolTip);
    // The window with the version and the command that installs it; Problem: why the
    // install that was asked for failed.
    void ShowManualUpdate(const std::string& Version, const std::string& Problem);
    void AppUpdateProgress(int PercentDone);
    void AppUpdateFinished(bool Success, bool Replaced, const std::string& Error);

    TRowControls& Row(TUpdateType UpdateType);
    QPushButton* DrawerButton(presenter::EDrawerItem Item) const;
    TSessionDevice* SelectedEntry();

    TMainFormStart FStart;
    // The devices shown, in the order they came; before the connection thread, which may
    // still hold ends of their updates.
    TUpdateSession FSession;
    std::unique_ptr<TConnectThread> FConThrd;
    bool FPostInstall = false;
    bool FWorkStarted = false;
    bool FDoUpdate = false;
    bool FEnding = false;
    std::unique_ptr<TAppSelfUpdate> FSelfUpdate;
    // Whether the install under way was asked for by the user.
    bool FAppUpdateAsked = false;
    QPointer<TManualUpdateForm> FManualUpdate;
    int FClickCount = 0;
    QString FPictureName;
    // The empty device picture from the first paint's thread, until it is first shown.
    std::future<QImage> FFirstPicture;
    bool FWhatsNewShown = false;
    bool FRowsVisible = true;
    // The row whose control the focus waits for; none.
    const TRowControls* FFocusRow = nullptr;
    // Where the user left the window when it went to the tray.
    std::optional<QPoint> FTrayPosition;

    std::unique_ptr<TLanguageManager> FLanguageManager;
    std::unique_ptr<TPuSettings> FSettings;
    TRestoreServer* FWinApiWindowHandle = nullptr;
    TTrayPresence* FTray = nullptr;
    QSocketNotifier* FUsbNotifier = nullptr;
    QSocketNotifier* FMountNotifier = nullptr;

    QWidget* PanelLeft = nullptr;
    QLabel* ImagePelto = nullptr;
    QWidget* PanelNews = nullptr;
    QWidget* PanelMain = nullptr;
    QComboBox* ComboPelto = nullptr;
    QWidget* PanelMenu = nullptr;
    QLabel* LabelPeltoName = nullptr;
    std::array<TRowControls, 3> FRows;
    QPushButton* ButtonRepair = nullptr;
    QLabel* LabelWhatsNew = nullptr;
    TSideDrawer* SidePanel = nullptr;
    QPushButton* SideButtonSettings = nullptr;
    QPushButton* SideButtonTroubleshooting = nullptr;
    QPushButton* SideButtonAbout = nullptr;
    QPushButton* SideButtonExit = nullptr;
    QPushButton* ButtonAppUpdate = nullptr;
    QLabel* SidePanelIconImage = nullptr;
    QLabel* SidePanelButtonImage = nullptr;
};

} // namespace pelto::gui
