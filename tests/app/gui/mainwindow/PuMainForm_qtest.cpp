/*
 * Drives the main window from outside and checks what it then shows. Most tests build a window
 * through Form(), hand it devices with DeviceConnected, write a state into a device's UpdProgress,
 * fire ChangedEvent and read the labels and buttons back by object name. Further groups cover the
 * tray icon with its balloons and menu, the program's own update, the hidden click gesture and the
 * side drawer. Two small tests need no window and check only how remaining time and transfer rate
 * become text or numbers. A window belongs to one test run and has to be gone before that run's
 * surroundings are torn down.
 */
#include "app/gui/mainwindow/PuMainForm.h"
#include "app/gui/mainwindow/RowView.h"
#include "app/gui/mainwindow/SideDrawer.h"
#include "app/gui/mainwindow/TrayPresence.h"
#include "app/gui/shell/QtDispatcher.h"
#include "foundation/PeltoInfo.h"
#include "foundation/PeltoUpdateInfo.h"
#include "settings/PuSettings.h"
#include "settings/Translation.h"
#include "tests/app/gui/WindowTestSupport.h"
#include "tests/support/PeltoDrives.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace pelto;
using namespace pelto::gui;
using pelto::test::TestDevice;
using pelto::test::UrlCatcher;

namespace {} // namespace

// Qt Test calls initTestCase once, then init and cleanup around every test function and, for a
// function with a _data companion, around every row of its table. A row therefore never sees the
// window of the row before it.
class PuMainFormTest : public QObject {
    Q_OBJECT

  private:
    // Lives for the whole test class, unlike the two members below, which are renewed for every
    // run.
    std::unique_ptr<test::VendorServer> FServer;
    std::unique_ptr<test::WindowTestRun> FRun;
    // Empty until a test calls Form(), so Control, Shown and Text may only be used after that.
    std::unique_ptr<TPuMainForm> FForm;

    // Builds the window from a command line and a yes or no for the notification area, with the
    // program name put in front of Arguments. A second call replaces the window: the new one is
    // constructed first and the old one destroyed after it, so references and control pointers
    // taken from the old one are dead afterwards.
    TPuMainForm& Form(QStringList Arguments = {}, bool TrayAvailable = true) {
        TMainFormStart start;
        start.Arguments = QStringList{"PeltoUpdater"} + Arguments;
        start.TrayAvailable = TrayAvailable;
        FForm = std::make_unique<TPuMainForm>(start);
        return *FForm;
    }
    // Looks the control up by object name and by type at any depth below the window. A wrong name
    // or a wrong type throws here with the name in the message, where a null pointer would crash
    // in the caller.
    template <typename T> T* Control(const char* Name) {
        T* control = FForm->findChild<T*>(Name);
        if (!control)
            throw std::logic_error(std::string("no control ") + Name);
        return control;
    }
    // Asks for the widget's own hidden flag instead of isVisible(), which would be false for every
    // control while the window sits in the tray. AppUpdateReady depends on this.
    bool Shown(const char* Name) { return !Control<QWidget>(Name)->isHidden(); }
    QString Text(const char* Name) { return Control<QLabel>(Name)->text(); }

  private slots:
    void initTestCase() { FServer = test::WindowTestVendor(); }

    // The translation is shared by the whole process and some tests switch it to German, so
    // English is selected again before each run; the expected texts are English ones.
    void init() {
        FRun = std::make_unique<test::WindowTestRun>();
        AppTranslation().SelectLanguage("en");
    }

    // The window goes first, while what FRun set up still exists. A failing QCOMPARE leaves a test
    // early, so the teardown is done here and not at the end of each test.
    void cleanup() {
        FForm.reset();
        FRun.reset();
    }

    void NoDeviceShowsTheRepairButtonOnly() {
        Form();
        for (const char* name : {"LabelVersionName", "LabelAirspaceStatus", "ButtonMaps",
                                 "CornerButtonVersion", "ProgressAirspace", "LabelWhatsNew"})
            QVERIFY2(!Shown(name), name);
        QCOMPARE(Control<QLabel>("LabelPeltoName")->toolTip(), "No Pelto connected");
        QVERIFY(Shown("ButtonRepair"));
        QVERIFY(!Shown("ComboPelto"));
        QCOMPARE(FForm->PictureName(), "IMAGE_NONE");
        // The expected title includes the version number, so this line has to follow when the
        // number changes.
        QCOMPARE(FForm->windowTitle(), "Pelto Updater 1.6");
        QCOMPARE(FForm->size(), QSize(681, 485));
    }

    // The enums travel through the table as plain ints and are cast back in the test, as QFETCH
    // needs column types known to the meta-type system.
    void EachRowInEachState_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("progressText");
        // Shown and enabled of: progress bar, update button, Cancel button ("-" hidden and
        // enabled, "x" hidden and disabled, "e" shown and enabled, "d" shown and disabled).
        QTest::addColumn<QString>("controls");
        // Controls holds one letter per widget, in the order progress bar, update button, Cancel
        // button. For \"exe\" the bar and Cancel are shown and enabled, while the update button
        // between them is hidden and disabled.
        struct Case {
            TUpdateType Type;
            TUpdateState State;
            const char* Status;
            const char* Progress;
            const char* Controls;
        };
        const Case cases[] = {
            {utVersion, usNone, "Failed to download version info", "", "---"},
            {utAirspace, usNone, "Configuring", "", "---"},
            // A maps update starting, copying or downloading disables the (hidden) maps button.
            {utMaps, usNone, "Configuring", "", "-x-"},
            {utVersion, usUpToDate, "Up to date", "", "---"},
            {utAirspace, usUpToDate, "Up to date", "", "---"},
            {utVersion, usUpdating, "Updating 5.9 (40 %)", "", "e-e"},
            {utAirspace, usUpdating, "Updating (40 %)", "", "e-e"},
            {utMaps, usUpdating, "Updating b.map - 2 / 3 (40 %)", "14 min left (2 KB/s)", "exe"},
            {utVersion, usReady, "Ready to update", "", "-e-"},
            {utAirspace, usReady, "Ready to update", "", "-d-"},
            {utMaps, usReady, "Ready to update", "", "-d-"},
            {utVersion, usDownloading, "Downloading version 5.9 (40 %)", "", "e-d"},
            {utAirspace, usDownloading, "Downloading (40 %)", "", "e-e"},
            {utMaps, usDownloading, "Downloading b.map - 2 / 3 (40 %)", "14 min left (2 KB/s)",
             "exe"},
            {utVersion, usAvailable, "New version available", "", "-e-"},
            {utAirspace, usAvailable, "3 new airspaces available", "", "-e-"},
            {utMaps, usAvailable, "3 standard map files available", "", "-e-"},
            {utVersion, usRebootNeeded, "Updated - please reboot your Pelto", "", "---"},
            {utMaps, usRebootNeeded, "Updated - please reboot your Pelto", "", "---"},
        };
        // The row name joins the type's name and the state's number, which keeps the names
        // distinct because no pair of type and state occurs twice in the table.
        for (const Case& c : cases)
            QTest::addRow("%s-%d", GetUpdateTypeName(c.Type).c_str(), int(c.State))
                << int(c.Type) << int(c.State) << c.Status << c.Progress << c.Controls;
    }

    // Connects the device first and sets the state afterwards, so what is compared comes from the
    // refresh on ChangedEvent and not from the first drawing of the rows.
    void EachRowInEachState() {
        QFETCH(int, type);
        QFETCH(int, state);
        QFETCH(QString, status);
        QFETCH(QString, progressText);
        QFETCH(QString, controls);
        const auto kind = static_cast<TUpdateType>(type);
        TestDevice device("/media/anna/PELTO");
        device.Offer(kind, {"a.map", "b.map", "c.map"});
        Form().DeviceConnected(nullptr, {device.Shared});
        TUpdProgress& progress = device.Dev.UpdProgress[kind];
        progress.State = static_cast<TUpdateState>(state);
        // These numbers give the texts in the table. FileIndex counts from 0, so 1 is b.map, shown
        // as 2 / 3. TimeLeft is in days: 0.01 * 1440 = 14.4, shown as 14 min. A rate of 2560 /
        // 1024 = 2.5 rounds to the even 2 KB/s.
        progress.PercentDone = 40;
        progress.FileIndex = 1;
        progress.TimeLeft = 0.01;
        progress.TransferRate = 2560;
        // Only the maps rule's own state counts; this device's maps are not busy otherwise.
        if (kind != utMaps)
            device.Dev.UpdProgress[utMaps].State = usUpToDate;
        // Fired only after every field is set, so that the row is drawn from one consistent
        // progress.
        device.Dev.ChangedEvent();

        const char* row = kind == utVersion ? "Version" : kind == utAirspace ? "Airspace" : "Maps";
        // Puts an object name together, for example Label + Airspace + Status gives
        // LabelAirspaceStatus. The QByteArray converts to the const char* that Control and Text
        // take and lives until the end of the full expression, which is long enough for the
        // lookup.
        auto name = [row](const char* Part, const char* Suffix = "") {
            return QByteArray(Part) + row + Suffix;
        };
        QCOMPARE(Text(name("Label", "Status")), status);
        QCOMPARE(Text(name("LabelProgress")), progressText);
        // The order has to match the letters of the controls column, since the loop pairs them by
        // index.
        const QWidget* widgets[] = {Control<QProgressBar>(name("Progress")),
                                    Control<QPushButton>(name("Button")),
                                    Control<QPushButton>(name("CornerButton"))};
        for (int i = 0; i < 3; ++i) {
            const QChar expected = controls[i];
            // Each letter is read twice: e and d mean shown, e and - mean enabled. An x fails both
            // tests, so it stands for hidden and disabled.
            QCOMPARE(!widgets[i]->isHidden(), expected == 'e' || expected == 'd');
            QCOMPARE(widgets[i]->isEnabled(), expected == 'e' || expected == '-');
        }
        // The label with time and rate has no letter of its own; it is shown exactly when the
        // progress bar is.
        QCOMPARE(!Control<QLabel>(name("LabelProgress"))->isHidden(), controls[0] == 'e');
    }

    // Offer is not called here, so the device has a state but no update record to take file names
    // or counts from. In the three states tried the row keeps its former text and its button stays
    // hidden.
    void ARowWithoutARecordKeepsWhatItShowed() {
        TestDevice device("/media/anna/PELTO");
        Form().DeviceConnected(nullptr, {device.Shared});
        QCOMPARE(Text("LabelAirspaceStatus"), "Up to date");
        for (TUpdateState state : {usAvailable, usDownloading, usUpdating}) {
            device.Dev.UpdProgress[utAirspace].State = state;
            device.Dev.ChangedEvent();
            QCOMPARE(Text("LabelAirspaceStatus"), "Up to date");
            QVERIFY(!Shown("ButtonAirspace"));
        }
    }

    void TitlesAndTheLinkFollowTheDevice() {
        TestDevice device("/media/anna/PELTO");
        // Four decimals go in and the label shows two, 6.12.
        device.Dev.SoftwareVersion = 6.1234;
        Form().DeviceConnected(nullptr, {device.Shared});
        QCOMPARE(Text("LabelVersionName"), "Software version 6.12");
        QCOMPARE(Text("LabelAirspaceName"), "Airspace");
        QCOMPARE(Text("LabelMapsName"), "Vector maps");
        QVERIFY(!Shown("LabelWhatsNew"));
        // The link depends on a pending version update, and it appears on the next ChangedEvent
        // without the device being connected again.
        device.Offer(utVersion);
        device.Dev.ChangedEvent();
        QVERIFY(Shown("LabelWhatsNew"));
        QCOMPARE(Control<QLabel>("LabelWhatsNew")->cursor().shape(), Qt::PointingHandCursor);
    }

    // The link opens the change-log page of the configured web server, and nothing when
    // that address is no web address.
    void WhatsNewOpensTheChangeLog() {
        UrlCatcher catcher;
        // While this is set, Qt passes http addresses to the catcher's Open and starts no browser.
        // The handler counts for the whole process, not just for this window.
        QDesktopServices::setUrlHandler("http", &catcher, "Open");
        TestDevice device("/media/anna/PELTO");
        device.Offer(utVersion);
        Form().DeviceConnected(nullptr, {device.Shared});
        QTest::mouseClick(Control<QLabel>("LabelWhatsNew"), Qt::LeftButton);
        // Removed before the comparisons, because a failing QCOMPARE returns at once and would
        // leave the handler registered beyond the life of the local catcher.
        QDesktopServices::unsetUrlHandler("http");
        // Also guards the index below: with an empty list the test ends here.
        QCOMPARE(catcher.Urls.size(), 1);
        QCOMPARE(catcher.Urls[0].toString().toStdString(),
                 FServer->Url("/products/soarix-mobile/soarix-mobile-change-log/"));
    }

    // The input is a fraction of a day, and one day is 1440 minutes. 0.0004 gives 0.576 minutes,
    // which is under one and reads Almost done. 1e12 days are far more minutes than an int can
    // hold, so the largest int is shown. Not-a-number is treated like no time left.
    void StatusFormats_data() {
        QTest::addColumn<double>("timeLeft");
        QTest::addColumn<QString>("text");
        QTest::newRow("under a minute") << 0.0004 << "Almost done";
        QTest::newRow("zero") << 0.0 << "Almost done";
        QTest::newRow("14.4 minutes") << 0.01 << "14 min left";
        QTest::newRow("one day") << 1.0 << "1440 min left";
        QTest::newRow("no number") << std::nan("") << "Almost done";
        QTest::newRow("beyond an int") << 1e12 << "2147483647 min left";
    }

    void StatusFormats() {
        QFETCH(double, timeLeft);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(TimeLeftText(timeLeft)), text);
    }

    // The divisor is 1024 and an exact half goes to the even neighbour: 2560 is 2.5 and gives 2,
    // 3584 is 3.5 and gives 4, 1536 is 1.5 and gives 2. Others go to the nearest: 2600 is about
    // 2.54 and gives 3, 511 is just under a half and gives 0.
    void RatesRoundHalvesToEven() {
        const std::pair<double, long> cases[] = {{2560, 2}, {3584, 4}, {1536, 2}, {2600, 3},
                                                 {511, 0},  {0, 0},    {-5, 0},   {1024, 1}};
        for (const auto& [rate, kb] : cases)
            QCOMPARE(KilobytesPerSecond(rate), kb);
    }

    // Follows one window through none, one and two devices and back. The steps build on each
    // other, so their order matters: each expects the selection the step before it left behind.
    void OneOrTwoDevicesAndTheChooser() {
        TestDevice first("/media/anna/PELTO");
        TestDevice second("/media/anna/PELTO3", otPara3);
        second.Offer(utAirspace, {"x.cub"});
        Form().DeviceConnected(nullptr, {first.Shared});
        QVERIFY(!Shown("ComboPelto"));
        QVERIFY(!Shown("ButtonRepair"));
        QCOMPARE(Control<QLabel>("LabelPeltoName")->toolTip(), "Pelto (/media/anna/PELTO/)");
        QCOMPARE(FForm->PictureName(), "IMAGE_REGULAR");

        // Reported twice, listed once.
        FForm->DeviceConnected(nullptr, {first.Shared, second.Shared});
        auto* combo = Control<QComboBox>("ComboPelto");
        QVERIFY(Shown("ComboPelto"));
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->itemText(0), "Pelto (/media/anna/PELTO/)");
        QCOMPARE(combo->itemText(1), "Pelto 3 (/media/anna/PELTO3/)");
        QCOMPARE(combo->currentIndex(), 0);

        // The combo box signals the change during this call, so the selected device, the rows and
        // the picture can be compared right after it.
        combo->setCurrentIndex(1);
        QCOMPARE(FForm->SelectedDevice(), &second.Dev);
        QCOMPARE(Text("LabelAirspaceStatus"), "1 new airspaces available");
        QCOMPARE(FForm->PictureName(), "IMAGE_PARA3");

        // A device coming or going refills the chooser: the first device again.
        FForm->DeviceConnected(nullptr, {second.Shared});
        QCOMPARE(combo->currentIndex(), 0);
        QCOMPARE(FForm->SelectedDevice(), &first.Dev);
        QCOMPARE(FForm->PictureName(), "IMAGE_REGULAR");

        // The device taken away is the selected one. The remaining device takes its place, and
        // with a single device left the chooser hides.
        FForm->DeviceDisconnected(nullptr, {first.Shared});
        QVERIFY(!Shown("ComboPelto"));
        QCOMPARE(FForm->SelectedDevice(), &second.Dev);
        QCOMPARE(FForm->PictureName(), "IMAGE_PARA3");
        // Changed has to be empty once the device is disconnected, so that a later event of that
        // device no longer reaches the window.
        QVERIFY(!first.Dev.Changed);

        FForm->DeviceDisconnected(nullptr, {second.Shared});
        QVERIFY(Shown("ButtonRepair"));
        QVERIFY(!Shown("LabelVersionStatus"));
        QCOMPARE(FForm->PictureName(), "IMAGE_NONE");
    }

    void AMissingPictureLeavesTheOldOne() {
        Form().ShowPicture("IMAGE_IGC");
        QCOMPARE(FForm->PictureName(), "IMAGE_IGC");
        // The copy shares its data with the label's pixmap and so has the same cacheKey. An equal
        // key afterwards shows that the pixmap was not replaced, without comparing pixels.
        const QPixmap before = Control<QLabel>("ImagePelto")->pixmap();
        FForm->ShowPicture("IMAGE_MISSING");
        QCOMPARE(FForm->PictureName(), "IMAGE_IGC");
        QCOMPARE(Control<QLabel>("ImagePelto")->pixmap().cacheKey(), before.cacheKey());
    }

    // A maps update running on one device disables the maps button of every other one.
    void TheMapsRuleLooksAtEveryDevice_data() {
        // usNone counts as busy, because a maps update that is just starting is in that state.
        QTest::addColumn<int>("otherState");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("starting") << int(usNone) << false;
        QTest::newRow("downloading") << int(usDownloading) << false;
        QTest::newRow("copying") << int(usUpdating) << false;
        QTest::newRow("ready") << int(usReady) << true;
        QTest::newRow("up to date") << int(usUpToDate) << true;
    }

    void TheMapsRuleLooksAtEveryDevice() {
        QFETCH(int, otherState);
        QFETCH(bool, enabled);
        TestDevice shown("/media/anna/PELTO");
        TestDevice other("/media/anna/OTHER");
        shown.Offer(utMaps, {"a.map"});
        other.Offer(utMaps, {"b.map"});
        // The first device of the list becomes the selected one, so the event below comes from a
        // device whose rows are not on display.
        Form().DeviceConnected(nullptr, {shown.Shared, other.Shared});
        other.Dev.UpdProgress[utMaps].State = static_cast<TUpdateState>(otherState);
        other.Dev.ChangedEvent();
        QCOMPARE(FForm->SelectedDevice(), &shown.Dev);
        // The button stays shown in every case; the other device only decides whether it is
        // enabled.
        QVERIFY(Shown("ButtonMaps"));
        QCOMPARE(Control<QPushButton>("ButtonMaps")->isEnabled(), enabled);
    }

    void BalloonsOnlyInTheTray_data() {
        QTest::addColumn<QList<int>>("updates");
        QTest::addColumn<bool>("inTray");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("balloon");
        QTest::newRow("one") << QList<int>{utAirspace} << true << ""
                             << "Click here to update items: airspace";
        // Maps is offered before version, yet the text names version first: the order of the words
        // does not follow the order of the offers.
        QTest::newRow("two") << QList<int>{utMaps, utVersion} << true << ""
                             << "Click here to update items: version and maps";
        QTest::newRow("three") << QList<int>{utVersion, utAirspace, utMaps} << true << ""
                               << "Click here to update items: version, airspace and maps";
        // Each language orders the list in its own words.
        QTest::newRow("three, German")
            << QList<int>{utVersion, utAirspace, utMaps} << true << "de"
            << "Hier klicken, um zu aktualisieren: Version, Luftraum und Karten";
        QTest::newRow("FlarmNet only") << QList<int>{utFlarm} << true << ""
                                       << "";
        QTest::newRow("window shown") << QList<int>{utVersion} << false << ""
                                      << "";
    }

    void BalloonsOnlyInTheTray() {
        QFETCH(QList<int>, updates);
        QFETCH(bool, inTray);
        QFETCH(QString, language);
        QFETCH(QString, balloon);
        TestDevice device("/media/anna/PELTO");
        for (int type : updates)
            device.Offer(static_cast<TUpdateType>(type));
        Form();
        if (!language.isEmpty()) {
            // The new language takes effect at EndUpdate, which closes the bracket. The window
            // already exists by then, so it has to take up the change while running.
            AppSettings()->BeginUpdate();
            AppSettings()->SetString(SettingAppLanguage, language.toStdString(), true);
            AppSettings()->EndUpdate();
        }
        if (inTray)
            FForm->SendToTray();
        QCOMPARE(FForm->Tray().Visible(), inTray);
        // Connected only after the window has gone to the tray or stayed open, because the balloon
        // is decided when the device arrives.
        FForm->DeviceConnected(nullptr, {device.Shared});
        QCOMPARE(FForm->Tray().BalloonText(), balloon);
        // The title and hints below are compared with English texts, so the German row ends here.
        if (!language.isEmpty())
            return;
        QCOMPARE(FForm->Tray().BalloonTitle(),
                 balloon.isEmpty() ? QString() : "Updates for Pelto available");
        // The hint names the device whether or not a balloon was shown.
        QCOMPARE(FForm->Tray().Hint(), "Pelto connected: Pelto (/media/anna/PELTO/)");

        // Unplugging also withdraws the balloon, which would otherwise offer updates for a device
        // that is gone.
        FForm->DeviceDisconnected(nullptr, {device.Shared});
        QCOMPARE(FForm->Tray().BalloonText(), QString());
        QCOMPARE(FForm->Tray().Hint(), "No Pelto connected");
    }

    // The result of close() tells the two cases apart: false when the window refused the close and
    // went to the tray, true when it accepted and the program is ending.
    void TrayAndTaskbar() {
        Form();
        QVERIFY(FForm->isVisible());
        QVERIFY(!FForm->Tray().Visible());
        QVERIFY(!Shown("SideButtonExit"));
        QVERIFY(!FForm->close()); // closing goes to the tray
        QVERIFY(FForm->Tray().Visible());
        QVERIFY(!FForm->isVisible());
        QVERIFY(!FForm->Ending());
        FForm->ShowFromTray();
        QVERIFY(FForm->isVisible());
        QVERIFY(!FForm->Tray().Visible());

        // Without a notification area closing ends the program, and the drawer offers Exit.
        Form({}, false);
        QVERIFY(Shown("SideButtonExit"));
        QCOMPARE(Control<QPushButton>("SideButtonExit")->text(), "Exit");
        QVERIFY(FForm->close());
        QVERIFY(FForm->Ending());
        // A new window is needed, since the one before it is already ending and could not show
        // what the Exit button does.
        Form({}, false);
        Control<QPushButton>("SideButtonExit")->click();
        QVERIFY(FForm->Ending());
    }

    // A click on the icon, single as StatusNotifierItem panels send it or double, opens the
    // window; the middle button does not.
    void ClicksOnTheIcon_data() {
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("opens");
        QTest::newRow("single") << int(QSystemTrayIcon::Trigger) << true;
        QTest::newRow("double") << int(QSystemTrayIcon::DoubleClick) << true;
        QTest::newRow("middle") << int(QSystemTrayIcon::MiddleClick) << false;
    }

    void ClicksOnTheIcon() {
        QFETCH(int, reason);
        QFETCH(bool, opens);
        Form();
        FForm->SendToTray();
        auto* icon = FForm->Tray().findChild<QSystemTrayIcon*>();
        QVERIFY(icon);
        // A test cannot click an icon in the desktop's panel, so the icon's signal is emitted
        // directly with the reason the panel would send.
        emit icon->activated(static_cast<QSystemTrayIcon::ActivationReason>(reason));
        QCOMPARE(FForm->isVisible(), opens);
        // Window and icon exclude each other here: opening the window takes the icon away, and an
        // ignored click leaves both as they were.
        QCOMPARE(FForm->Tray().Visible(), !opens);
    }

    // A notification area that goes away brings the window back; one that appears takes in
    // a window that started without one, and closing then goes to the tray again.
    void TheTrayComesAndGoes() {
        Form();
        FForm->SendToTray();
        FForm->Tray().SetAvailable(false);
        QVERIFY(FForm->isVisible());
        QVERIFY(!FForm->Tray().Visible());
        QVERIFY(Shown("SideButtonExit"));

        // Started for the tray where there is none, the program shows neither a window nor an icon
        // until SetAvailable(true) brings the icon.
        Form({"-startup"}, false);
        QVERIFY(!FForm->isVisible());
        FForm->Tray().SetAvailable(true);
        QVERIFY(FForm->Tray().Visible());
        QVERIFY(!FForm->isVisible());
        QVERIFY(!Shown("SideButtonExit"));
        FForm->ShowFromTray();
        QVERIFY(!FForm->close());
        QVERIFY(FForm->Tray().Visible());
        QVERIFY(!FForm->Ending());
    }

    // The argument is given once in capitals and once in small letters, and both must work.
    void StartInTheTray() {
        // No window is shown at all, only the icon.
        Form({"-STARTUP"});
        QVERIFY(FForm->Tray().Visible());
        QVERIFY(!FForm->isVisible());
        FForm->ShowFromTray();
        QVERIFY(FForm->isVisible());

        // Without a notification area: no window at all until a second start asks for it.
        Form({"-startup"}, false);
        QVERIFY(!FForm->isVisible());
        // The program keeps running although nothing of it can be seen; otherwise the later
        // request to show the window would find nobody.
        QVERIFY(!FForm->Ending());
        FForm->ShowFromTray();
        QVERIFY(FForm->isVisible());
    }

    void TrayMenuFollowsTheLanguage() {
        Form();
        // Reads the menu anew at each call and skips hidden entries, so the same lambda serves
        // before and after the change of language.
        auto captions = [this] {
            QStringList texts;
            for (QAction* item : FForm->Tray().Menu().actions())
                if (item->isVisible())
                    texts << item->text();
            return texts;
        };
        const QStringList english = {"Open Pelto Updater", "Settings", "Help", "About",
                                     "Exit Pelto Updater"};
        QCOMPARE(captions(), english);
        // As the settings dialog writes it: in one bracket, whose end tells the window.
        AppSettings()->BeginUpdate();
        AppSettings()->SetString(SettingAppLanguage, "de", true);
        AppSettings()->EndUpdate();
        QCOMPARE(captions().first(), "Pelto Updater öffnen");
        QCOMPARE(captions().last(), "Pelto Updater beenden");
        QCOMPARE(Control<QPushButton>("ButtonVersion")->text(), "Pelto aktualisieren");
        // The translation must neither add nor drop an entry.
        QCOMPARE(captions().size(), english.size());
    }

    // The program never ends for its own update; it offers it unless it installs it by itself.
    void AppUpdateReady_data() {
        // Only the automatic setting without -PostInst keeps quiet. Straight after an install the
        // update is offered even with that setting on, and with the setting off it is offered too.
        QTest::addColumn<bool>("postInstall");
        QTest::addColumn<bool>("autoUpdate");
        QTest::addColumn<bool>("offered");
        QTest::newRow("automatic") << false << true << false;
        QTest::newRow("after an install") << true << true << true;
        QTest::newRow("ask first") << false << false << true;
    }

    void AppUpdateReady() {
        QFETCH(bool, postInstall);
        QFETCH(bool, autoUpdate);
        QFETCH(bool, offered);
        Form(postInstall ? QStringList{"-PostInst"} : QStringList{});
        AppSettings()->SetBoolean(SettingAutoUpdateApp, autoUpdate, true);
        // Balloons appear only while the window is in the tray, so without this step the text
        // would be empty in every row.
        FForm->SendToTray();
        FForm->AppUpdateReady(nullptr);
        QVERIFY(!FForm->DoUpdate());
        QCOMPARE(Shown("ButtonAppUpdate"), offered);
        QCOMPARE(FForm->Tray().BalloonText(),
                 offered ? QString("New Pelto Updater available") : QString());
    }

    // Nine right-button releases in the lower right quarter do nothing; the tenth and every
    // later release of any button raises.
    void TheTestGesture() {
        // The first two clicks each break one condition, the right button in the wrong quarter and
        // the left button in the right one, and neither may count. That is why the count after the
        // loop is 9 and not 11.
        Form();
        auto* image = Control<QLabel>("ImagePelto");
        const QPoint lowerRight(image->width() * 3 / 4, image->height() * 3 / 4);
        const QPoint upperLeft(image->width() / 4, image->height() / 4);
        QTest::mouseClick(image, Qt::RightButton, {}, upperLeft);
        QTest::mouseClick(image, Qt::LeftButton, {}, lowerRight);
        for (int i = 0; i < 9; ++i)
            QTest::mouseClick(image, Qt::RightButton, {}, lowerRight);
        QCOMPARE(FForm->ClickCount(), 9);
        // mouseClick delivers the events before it returns, so the exception from the release
        // comes out of this call, where the macro catches it.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 QTest::mouseClick(image, Qt::RightButton, {}, lowerRight));
        // Past the tenth release neither the button nor the place matters any more, so a left
        // click in the upper left raises as well.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 QTest::mouseClick(image, Qt::LeftButton, {}, upperLeft));
    }

    // The closed drawer is 15 wide and the open one 145. PanelWidth is the animated floating-point
    // value and width() the whole pixels of the widget, so both are compared.
    void TheDrawerOpensAndClosesAtItsExactWidths() {
        Form();
        auto* drawer = FForm->findChild<TSideDrawer*>("SidePanel");
        QVERIFY(drawer);
        QCOMPARE(drawer->PanelWidth(), 15.0);
        QCOMPARE(drawer->width(), 15);
        // The drawer is closed already, so no animation may start.
        drawer->Collapse(QPoint(400, 200));
        QVERIFY(!drawer->Animating());
        drawer->Expand();
        QVERIFY(drawer->Animating());
        drawer->Collapse(QPoint(400, 200)); // neither open nor closed: ignored
        // The animation needs the event loop, so the end width is waited for, and it has to be met
        // exactly.
        QTRY_COMPARE_WITH_TIMEOUT(drawer->PanelWidth(), 145.0, 5000);
        QCOMPARE(drawer->width(), 145);
        // The handle keeps 14 pixels from the right edge to its own left: 145 - 14 = 131 when
        // open, 15 - 14 = 1 when closed.
        QCOMPARE(drawer->findChild<QWidget*>("SidePanelButtonImage")->mapTo(drawer, QPoint()),
                 QPoint(131, 224));
        // At x 100 the point lies inside the 145 wide drawer and is ignored; the next one, at x
        // 400, lies outside and closes it.
        drawer->Collapse(QPoint(100, 200)); // onto the drawer's own children
        QVERIFY(!drawer->Animating());
        drawer->Collapse(QPoint(400, 200));
        QTRY_COMPARE_WITH_TIMEOUT(drawer->PanelWidth(), 15.0, 5000);
        // The handle stays at the right edge of the closed drawer.
        QCOMPARE(drawer->findChild<QWidget*>("SidePanelButtonImage")->mapTo(drawer, QPoint()),
                 QPoint(1, 224));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included after it
// for the test slots to be found.
QTEST_MAIN(PuMainFormTest)
#include "PuMainForm_qtest.moc"
