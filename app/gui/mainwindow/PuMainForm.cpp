#include "app/gui/mainwindow/PuMainForm.h"

#include "app/gui/crash/CrashReporter.h"
#include "app/gui/mainwindow/DesktopNotifications.h"
#include "app/gui/mainwindow/DevicePictures.h"
#include "app/gui/mainwindow/FirstPaint.h"
#include "app/gui/mainwindow/SideDrawer.h"
#include "app/gui/mainwindow/TrayPresence.h"
#include "app/gui/news/NewsPanel.h"
#include "app/gui/platform/SingleInstance.h"
#include "app/gui/repair/RepForm.h"
#include "app/gui/report/ProblemReportForm.h"
#include "app/gui/settings/AboutForm.h"
#include "app/gui/settings/SettingForm.h"
#include "app/gui/widgets/QtText.h"
#include "app/gui/widgets/TextFit.h"
#include "app/presenter/AppUpdateOffer.h"
#include "device/ComponentUSB.h"
#include "foundation/AppVersion.h"
#include "foundation/ApplicationException.h"
#include "foundation/AsciiCase.h"
#include "foundation/Log.h"
#include "foundation/Translate.h"
#include "settings/LanguageManager.h"
#include "settings/PuSettings.h"
#include "settings/Translation.h"
#include "update/engine/UpdateRules.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>

#include <stdexcept>

namespace pelto::gui {
namespace {

constexpr int UpdateInterval = 600000;
// The longest the work of the start waits for the window's first paint.
constexpr int FirstPaintWaitMs = 1000;

} // namespace

TMainFormStart TMainFormStart::FromApplication() {
    TMainFormStart start;
    start.Arguments = QCoreApplication::arguments();
    start.ListenForRestore = true;
    start.FollowTray = true;
    start.DesktopNotifications = true;
    return start;
}

TPuMainForm::TPuMainForm(const TMainFormStart& Start) : FStart(Start) {
    SetUpWindow();
    // 1. The caption, in English until the language is in effect.
    SetCaption();
    // 2. The socket through which a second start asks this copy to show itself.
    if (FStart.ListenForRestore)
        FWinApiWindowHandle =
            new TRestoreServer([this] { ShowFromTray(); }, [this] { TrayExitClick(); }, this);
    // 3. Language manager and settings.
    FLanguageManager = std::make_unique<TLanguageManager>();
    SetAppLanguageManager(FLanguageManager.get());
    FSettings = std::make_unique<TPuSettings>();
    SetAppSettings(FSettings.get());
    FSettings->Load();
    FSettings->AddListener(SettingAppLanguage, TNotifyMethod(this, &TPuMainForm::LanguageChanged));
    // 4. The language in effect: the caption now, the controls' texts once they are made.
    SelectLanguage();
    SetCaption();
    // 5.-6. Tray, and shown or in the tray. A window shown at the start goes up first, before
    // its tray icon (hidden while the window shows), its controls and their texts: the window
    // manager frames and maps it meanwhile, and its first paint, which comes after this
    // constructor, finds them all.
    const bool startInTray = HasSwitch("-startup");
    if (!startInTray)
        ShowFromTray();
    // The fonts and the empty device picture, made ready beside this thread's work up to the
    // first paint. Not before the window is asked for: beside the showing it delayed the map.
    if (!startInTray)
        FFirstPicture = std::async(std::launch::async, PrepareFirstPaint, PictureRoom());
    InitTrayIcon();
    FClickCount = 0;
    CreateControls();
    Retranslate();
    // Unknown, the notification area is asked for after the first paint.
    if (FStart.TrayAvailable)
        ShowExitInDrawer();
    if (startInTray)
        SendToTrayInit();
    else
        FocusFirstControl();
    // 7.-8. Drawer and news (its feed is fetched with the first pass, below).
    InitSidePanel();
    // 9. (the chooser hidden) and 11. (no "Update ready") came with the controls; 10.
    FDoUpdate = false;
    FSession = {};
    // 12. The connection thread, made here and started with the news feed.
    StartConnection();
    // 13.-14.
    UpdateDeviceImage();
    RefreshView();
    FPostInstall = HasSwitch("-postinst");
    // A window on show is painted first: the feed's worker and the first pass (catalogues,
    // drives, its hand-overs) would only compete with that. In the tray nothing waits.
    if (isVisible()) {
        // The window itself is never painted: its opaque panels cover it.
        PanelMain->installEventFilter(this);
        QTimer::singleShot(FirstPaintWaitMs, this, [this] { StartWork(); });
    } else {
        StartWork();
    }
}

void TPuMainForm::StartWork() {
    if (FWorkStarted)
        return;
    FWorkStarted = true;
    PanelMain->removeEventFilter(this);
    // Both ask the desktop (its notification area, its session bus), which the window's
    // first showing need not wait for; nothing is shown in the tray or as a balloon before.
    ShowExitInDrawer();
    // Under the closed drawer, unseen before it opens; its picture needs Qt's plugin for
    // drawings, which the first paint need not wait for.
    SidePanelIconImage->setPixmap(QIcon(ProgramIconPath()).pixmap(64, 64));
    if (FStart.DesktopNotifications) {
        auto* notifications = new TDesktopNotifications(this);
        notifications->OnClicked = [this] { ShowFromTray(); };
        FTray->SetNotifications(notifications);
    }
    static_cast<TNewsPanel*>(PanelNews)->Start();
    FConThrd->Start();
}

TPuMainForm::~TPuMainForm() {
    try {
        // An install under way is cancelled where the package manager allows, and waited for.
        FSelfUpdate.reset();
        if (FConThrd) {
            FConThrd->OnDeviceConnected = nullptr;
            FConThrd->OnDeviceDisconnected = nullptr;
            FConThrd->OnVersionUpdateReady = nullptr;
            FConThrd->OnAppUpdateReady = nullptr;
            FConThrd->OnRefresh = nullptr;
            FConThrd->OnException = nullptr;
        }
        for (const TSessionDevice& device : FSession.Devices())
            device.Dev->Changed = nullptr;
        delete FUsbNotifier;
        delete FMountNotifier;
        FUsbNotifier = FMountNotifier = nullptr;
        FConThrd.reset();
        FSession = {};
        if (FSettings) {
            FSettings->RemoveListener(SettingAppLanguage,
                                      TNotifyMethod(this, &TPuMainForm::LanguageChanged));
            FSettings->Save();
        }
        SetAppSettings(nullptr);
        FSettings.reset();
        SetAppLanguageManager(nullptr);
        FLanguageManager.reset();
        delete FWinApiWindowHandle;
        FWinApiWindowHandle = nullptr;
    } catch (...) {
        HandleApplicationException(nullptr, std::current_exception());
    }
}

void TPuMainForm::StartConnection() {
    FConThrd = std::make_unique<TConnectThread>(UpdateInterval, true);
    TComponentUSB& usb = FConThrd->ComponentUsb();
    if (const platform::TWaitObject notices = usb.NoticeWaitObject(); notices.Valid()) {
        FUsbNotifier = new QSocketNotifier(notices.Native, QSocketNotifier::Read, this);
        connect(FUsbNotifier, &QSocketNotifier::activated, this, [&usb] { usb.HandleNotices(); });
    }
    if (const platform::TWaitObject mounts = usb.MountWaitObject(); mounts.Valid()) {
        FMountNotifier = new QSocketNotifier(mounts.Native, QSocketNotifier::Exception, this);
        connect(FMountNotifier, &QSocketNotifier::activated, this,
                [&usb] { usb.HandleMountChanges(); });
    }
    FConThrd->OnDeviceConnected = [this](TObject* Sender, const TPeltoInfoList& Devices) {
        DeviceConnected(Sender, Devices);
    };
    FConThrd->OnDeviceDisconnected = [this](TObject* Sender, const TPeltoInfoList& Devices) {
        DeviceDisconnected(Sender, Devices);
    };
    FConThrd->OnVersionUpdateReady = [this](TObject* Sender) { VersionUpdateReady(Sender); };
    FConThrd->OnAppUpdateReady = [this](TObject* Sender) { AppUpdateReady(Sender); };
    FConThrd->OnRefresh = [this](TObject* Sender) { DoRefresh(Sender); };
    FConThrd->OnException = [this](TObject* Sender, const std::exception& E) {
        DoException(Sender, E);
    };
}

bool TPuMainForm::HasSwitch(const QString& Switch) const {
    const std::string wanted = Switch.toStdString();
    // The whole argument has to match, so "-startup=1" does not count as "-startup", while
    // "-STARTUP" does.
    for (const QString& argument : FStart.Arguments)
        if (SameTextAscii(argument.toStdString(), wanted))
            return true;
    return false;
}

void TPuMainForm::SelectLanguage() {
    AppTranslation().SelectLanguage(FSettings->GetString(SettingAppLanguage));
}

// The language has to be in effect before Retranslate asks for texts, and RefreshView comes last
// to fill the rows that Retranslate emptied.
void TPuMainForm::LanguageChanged(TObject*) {
    SelectLanguage();
    Retranslate();
    FTray->UpdateCaptions();
    UpdateTrayHint();
    static_cast<TNewsPanel*>(PanelNews)->LanguageChanged();
    RefreshView();
}

void TPuMainForm::SetCaption() {
    setWindowTitle(Qs(Tr("Pelto Updater")) + " " + AppVersionText);
}

void TPuMainForm::Retranslate() {
    SetCaption();
    for (TUpdateType type : {utVersion, utAirspace, utMaps}) {
        TRowControls& row = Row(type);
        const presenter::TRowLabels labels = presenter::RowLabels(type);
        row.Button->setText(Qs(labels.Button));
        row.Corner->setText(Qs(labels.Cancel));
        // Titles and states are texts of the moment: shown again in the new language.
        row.Shown.reset();
        row.Title.clear();
    }
    ButtonRepair->setText(Qs(Tr("Repair Pelto")));
    SetWhatsNewText();
    // Exit among them, for the drawer shows it whenever the tray goes away.
    for (const presenter::TDrawerItem& item : presenter::DrawerItems(false))
        DrawerButton(item.Kind)->setText(Qs(item.Text));
    ButtonAppUpdate->setText(Qs(presenter::AppUpdateButtonText()));
    LabelPeltoName->clear();
    LabelPeltoName->setToolTip(QString());
    NameControls();
    FitCancelButtons();
    FitTexts(this);
}

void TPuMainForm::DoRefresh(TObject*) {
    RefreshView();
}

void TPuMainForm::VersionUpdateReady(TObject*) {
    ShowFromTray();
    raise();
    activateWindow();
}

void TPuMainForm::DoException(TObject*, const std::exception& AException) {
    // The connection thread waits for this hand-over; an exception let out here would go
    // back to it. The reporter gets it instead, as the program's unhandled exception.
    auto error = std::make_exception_ptr(std::runtime_error(AException.what()));
    // Only the message is carried over; the reporter sees a runtime_error whatever type the thread
    // caught.
    ReportException(error);
}

// Anything but version and airspace lands in the third row, utFlarm included, which is why
// StartUpdate leaves the rows alone for that type.
TPuMainForm::TRowControls& TPuMainForm::Row(TUpdateType UpdateType) {
    return FRows[UpdateType == utVersion ? 0 : UpdateType == utAirspace ? 1 : 2];
}

QPushButton* TPuMainForm::DrawerButton(presenter::EDrawerItem Item) const {
    switch (Item) {
    case presenter::EDrawerItem::Settings:
        return SideButtonSettings;
    case presenter::EDrawerItem::Help:
        return SideButtonTroubleshooting;
    case presenter::EDrawerItem::About:
        return SideButtonAbout;
    default:
        return SideButtonExit;
    }
}

void TPuMainForm::StartUpdate(TUpdateType UpdateType) {
    TSessionDevice* device = SelectedEntry();
    if (!device || !device->Dev->Update[UpdateType])
        return;
    if (UpdateType != utFlarm) {
        TRowControls& row = Row(UpdateType);
        HoldRowFocus(row, false, false);
        row.Button->setEnabled(false);
        row.Shown.reset();
    }
    // The record was seen above: the start cannot be refused.
    (void)FSession.Start(*FConThrd, *device, UpdateType, nullptr);
}

void TPuMainForm::CancelRowUpdate(TUpdateType UpdateType) {
    TPeltoInfo* dev = SelectedDevice();
    if (dev && dev->Update[UpdateType])
        FConThrd->CancelUpdate(dev, dev->Update[UpdateType]);
}

void TPuMainForm::ButtonRepairClick() {
    TRepForm form(this);
    // The form only borrows the thread. exec runs an event loop of its own, so the thread's events
    // still reach this window while the form is open.
    form.SetConThrd(FConThrd.get());
    form.exec();
}

void TPuMainForm::SideButtonSettingsClick() {
    TSettingForm form(this);
    form.exec();
}

void TPuMainForm::SideButtonTroubleshootingClick() {
    TCrashSubmitForm form(this);
    form.exec();
}

void TPuMainForm::SideButtonAboutClick() {
    TAboutForm form(this);
    form.exec();
}

void TPuMainForm::ImagePeltoMouseUp(Qt::MouseButton Button, QPoint Position) {
    // Counts right-button releases in the lower right quarter: on a picture of 200 by 100 that is
    // x from 101 and y from 51.
    if (Button == Qt::RightButton && Position.x() > ImagePelto->width() / 2 &&
        Position.y() > ImagePelto->height() / 2)
        ++FClickCount;
    // Checked on each release, so once the count is 10 any button anywhere on the picture throws.
    if (FClickCount >= 10)
        throw std::runtime_error("Test Exception");
}

void TPuMainForm::ButtonAppUpdateClick() {
    InstallAppUpdate(true);
}

void TPuMainForm::TrayExitClick() {
    FEnding = true;
    // Not quit(): that asks the window to close, which sends it to the tray.
    QCoreApplication::exit(0);
}

} // namespace pelto::gui
