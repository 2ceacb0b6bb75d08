// The main window starting, cancelling and finishing updates through a real connection
// thread, against the local vendor server.
#include "app/gui/mainwindow/PuMainForm.h"
#include "app/gui/shell/QtDispatcher.h"
#include "foundation/PeltoInfo.h"
#include "foundation/PeltoUpdateInfo.h"
#include "tests/support/PeltoDrives.h"
#include "tests/support/VendorServer.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <memory>

using namespace pelto;
using namespace pelto::gui;

class PuMainFormUpdatesTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<test::TempFolder> FTemp;
    std::unique_ptr<TQtDispatcher> FDispatcher;

    void Environment(const std::string& VendorUrl, const std::string& CaFile) {
        ::setenv("PELTO_VENDOR_URL", VendorUrl.c_str(), 1);
        if (CaFile.empty())
            ::unsetenv("PELTO_CA_FILE");
        else
            ::setenv("PELTO_CA_FILE", CaFile.c_str(), 1);
    }

    // A Pelto on Drive with an airspace update of one file pending.
    static std::shared_ptr<TPeltoInfo> Device(const test::PeltoDriveFolder& Drive,
                                              const std::string& File) {
        Drive.Install(otRegular);
        auto device = std::make_shared<TPeltoInfo>();
        device->DriveLetter = Drive.Path();
        device->SoftwareType = otRegular;
        device->SoftwareVersion = 1.0;
        for (auto& progress : device->UpdProgress)
            progress.State = usUpToDate;
        auto record = std::make_shared<TPeltoUpdateInfo>();
        record->UpdateType = utAirspace;
        record->UpdateFiles = {File};
        device->AttachUpdate(utAirspace, record);
        device->UpdProgress[utAirspace].State = usAvailable;
        return device;
    }

    // A Pelto whose airspace update of two files stalls halfway through the second, so that
    // the row's Cancel stays up as long as a test needs it.
    struct TStalledAirspace {
        test::TempFolder Content;
        std::unique_ptr<test::VendorServer> Server;
        test::PeltoDriveFolder Drive;
        std::shared_ptr<TPeltoInfo> Device;
    };
    std::unique_ptr<TStalledAirspace> StalledAirspace() {
        auto stalled = std::make_unique<TStalledAirspace>();
        std::filesystem::copy(test::VendorServer::DemoContentFolder(), stalled->Content.Path(),
                              std::filesystem::copy_options::recursive);
        stalled->Content.WriteFile("airspace/Germany_2024-06-01.cub", std::string(100000, 'A'));
        stalled->Server = std::make_unique<test::VendorServer>(stalled->Content.Path());
        Environment(stalled->Server->Url(), "");
        stalled->Server->AddFault("/PeltoUpdater/*", "status=404");
        stalled->Server->AddFault("/airspace/Germany_2024-06-01.cub",
                                  "stall_after=50000&stall_ms=60000");
        stalled->Device = Device(stalled->Drive, "Alps_2024-06-01.cub");
        stalled->Device->Update[utAirspace]->UpdateFiles.push_back("Germany_2024-06-01.cub");
        return stalled;
    }

    std::unique_ptr<TPuMainForm> Form() {
        TMainFormStart start;
        start.Arguments = {"PeltoUpdater"};
        return std::make_unique<TPuMainForm>(start);
    }

    static QString Requests(const test::VendorServer& Server) {
        QStringList lines;
        for (const std::string& line : Server.Requests())
            lines << QString::fromStdString(line);
        return lines.join("; ");
    }

  private slots:
    void init() {
        FTemp = std::make_unique<test::TempFolder>();
        test::SetAppHomes(FTemp->Path());
        ::setenv("PELTO_DRIVES", (FTemp->Path() + "/no-device").c_str(), 1);
        FDispatcher = std::make_unique<TQtDispatcher>();
    }

    void cleanup() {
        FDispatcher.reset();
        FTemp.reset();
        ::unsetenv("PELTO_VENDOR_URL");
        ::unsetenv("PELTO_CA_FILE");
    }

    // The airspace button starts the update: the row starts over at once, and the update
    // thread's reports bring it to its end.
    void StartAnUpdate() {
        test::VendorServer server;
        Environment(server.Url(), "");
        server.AddFault("/PeltoUpdater/*", "status=404");
        test::PeltoDriveFolder drive;
        auto device = Device(drive, "Alps_2024-06-01.cub");
        auto form = Form();
        form->DeviceConnected(nullptr, {device});
        auto* button = form->findChild<QPushButton*>("ButtonAirspace");
        auto* status = form->findChild<QLabel*>("LabelAirspaceStatus");
        QCOMPARE(status->text(), "1 new airspaces available");
        QVERIFY(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!button->isEnabled());
        QCOMPARE(device->UpdProgress[utAirspace].State, usNone);
        QTRY_COMPARE_WITH_TIMEOUT(status->text(), "Up to date", 30000);
        form.reset();
        QVERIFY(!device->Changed);
    }

    // Cancel stops a running download: the second of two files stalls halfway.
    void CancelAnUpdate() {
        const auto stalled = StalledAirspace();
        const test::VendorServer& server = *stalled->Server;
        const auto& device = stalled->Device;
        auto form = Form();
        form->DeviceConnected(nullptr, {device});
        QTest::mouseClick(form->findChild<QPushButton*>("ButtonAirspace"), Qt::LeftButton);
        auto* cancel = form->findChild<QPushButton*>("CornerButtonAirspace");
        auto* status = form->findChild<QLabel*>("LabelAirspaceStatus");
        QTRY_VERIFY2_WITH_TIMEOUT(!cancel->isHidden() && cancel->isEnabled(),
                                  qPrintable(status->text() + " " + Requests(server)), 30000);
        const auto& record = device->Update[utAirspace];
        QVERIFY(form->ConThrd()->IsUpdating(device.get(), record));
        QTest::mouseClick(cancel, Qt::LeftButton);
        QVERIFY(!form->ConThrd()->IsUpdating(device.get(), record));
    }

    // Space on the airspace button starts the update and the button hides: the keyboard's
    // focus goes to the row's Cancel button once it shows, never on the way to the link
    // after the row ("What's new?" of a pending software update); Cancel hides in turn, and
    // the focus goes back to the button that offers the update again.
    void TheFocusStaysInTheRowItsButtonLeaves() {
        const auto stalled = StalledAirspace();
        const auto& device = stalled->Device;
        auto version = std::make_shared<TPeltoUpdateInfo>();
        version->UpdateType = utVersion;
        version->UpdateVersion = 5.9;
        device->AttachUpdate(utVersion, version);
        device->UpdProgress[utVersion].State = usAvailable;
        auto form = Form();
        form->DeviceConnected(nullptr, {device});
        QApplication::setActiveWindow(form.get());
        auto* button = form->findChild<QPushButton*>("ButtonAirspace");
        auto* cancel = form->findChild<QPushButton*>("CornerButtonAirspace");
        auto* link = form->findChild<QLabel*>("LabelWhatsNew");
        QVERIFY(link->isVisible());
        button->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), button);
        QStringList visited;
        QObject watch;
        connect(qApp, &QApplication::focusChanged, &watch, [&visited](QWidget*, QWidget* Now) {
            visited << (Now ? Now->objectName() : QString("(none)"));
        });
        QTest::keyClick(button, Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), cancel, 30000);
        QVERIFY(cancel->isEnabled());
        QVERIFY2(!visited.contains("LabelWhatsNew"), qPrintable(visited.join(", ")));
        QVERIFY(!link->font().underline());

        QTest::keyClick(cancel, Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), button, 30000);
        QVERIFY2(!visited.contains("LabelWhatsNew"), qPrintable(visited.join(", ")));
    }

    // Without PackageKit, or without the vendor's repository configured, the window says
    // which version is available and how to get it, fetches nothing for it and never ends.
    void ANewerVersionItCannotInstallIsOnlyAdvised_data() {
        QTest::addColumn<bool>("repositoryConfigured");
        QTest::newRow("no PackageKit") << true;
        QTest::newRow("no repository") << false;
    }

    void ANewerVersionItCannotInstallIsOnlyAdvised() {
        QFETCH(bool, repositoryConfigured);
        test::VendorServer server;
        server.OfferProgramVersion("2.4");
        Environment(server.Url(), "");
        const std::string sources = FTemp->Path() + "/pelto-updater.sources";
        if (repositoryConfigured)
            FTemp->WriteFile("pelto-updater.sources", "Types: deb\n");
        ::setenv("PELTO_APT_SOURCES", sources.c_str(), 1);
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + FTemp->Path() + "/no-bus").c_str(), 1);
        auto form = Form();
        auto* button = form->findChild<QPushButton*>("ButtonAppUpdate");
        QVERIFY(button);
        // AutoUpdateApp is on: the window tries by itself, and can only advise.
        QTRY_VERIFY_WITH_TIMEOUT(button->isVisibleTo(form.get()), 30000);
        QVERIFY(button->toolTip().contains("Pelto Updater 2.4 is available"));
        QVERIFY(button->toolTip().contains("sudo apt update && sudo apt install pelto-updater"));
        QVERIFY(!form->DoUpdate());
        // Clicking tries again, with the same answer.
        button->click();
        QVERIFY(!form->DoUpdate());
        QVERIFY(!form->SelfUpdate()->Running());
        QVERIFY2(!Requests(server).contains("PeltoUpdater") && !Requests(server).contains(".deb"),
                 qPrintable(Requests(server)));
        form.reset();
        ::unsetenv("PELTO_APT_SOURCES");
        ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }
};

QTEST_MAIN(PuMainFormUpdatesTest)
#include "PuMainFormUpdates_qtest.moc"
