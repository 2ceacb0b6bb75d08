// The main window starting, cancelling and finishing updates through a real connection
// thread, against the local vendor server.
#include "foundation/PeltoInfo.h"
#include "foundation/PeltoUpdateInfo.h"
#include "tests/support/PeltoDrives.h"
#include "tests/support/TestCertificate.h"
#include "tests/support/VendorServer.h"
#include "ui/PuMainForm.h"
#include "ui/QtDispatcher.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <memory>

using namespace pelto;
using namespace pelto::gui;

namespace {

// Receives the addresses the window hands to the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT

  public:
    QList<QUrl> Urls;

  public slots:
    void Open(const QUrl& Url) { Urls.append(Url); }
};

} // namespace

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

    std::unique_ptr<TPuMainForm> Form() {
        TMainFormStart start;
        start.Arguments = {"PeltoUpdater"};
        return std::make_unique<TPuMainForm>(start);
    }

  private slots:
    void init() {
        FTemp = std::make_unique<test::TempFolder>();
        ::setenv("XDG_DATA_HOME", FTemp->Path().c_str(), 1);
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
    // thread's reports bring it to its end; Cancel stops a running one.
    void StartAndCancelAnUpdate() {
        test::VendorServer server;
        Environment(server.Url(), "");
        server.AddFault("/PeltoUpdater/*", "status=404");
        test::PeltoDriveFolder drive;
        drive.Install(otRegular);
        TPeltoInfo device;
        device.DriveLetter = drive.Path();
        device.SoftwareType = otRegular;
        device.SoftwareVersion = 1.0;
        for (auto& progress : device.UpdProgress)
            progress.State = usUpToDate;
        auto* record = new TPeltoUpdateInfo();
        record->UpdateType = utAirspace;
        record->UpdateFiles = {"Alps_2024-06-01.cub"};
        device.AttachUpdate(utAirspace, record);
        device.UpdProgress[utAirspace].State = usAvailable;

        auto form = Form();
        form->DeviceConnected(nullptr, {&device});
        auto* button = form->findChild<QPushButton*>("ButtonAirspace");
        auto* status = form->findChild<QLabel*>("LabelAirspaceStatus");
        QVERIFY(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!button->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(status->text(), "Up to date", 30000);
        QVERIFY(!form->ConThrd()->IsUpdating(&device, record));

        // A slow download of a file not fetched before, cancelled while it runs.
        server.AddFault("/airspace/*", "drip_ms=200");
        record->UpdateFiles = {"Germany_2024-06-01.cub"};
        device.UpdProgress[utAirspace].State = usAvailable;
        form->DoRefresh(nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        auto* cancel = form->findChild<QPushButton*>("CornerButtonAirspace");
        QTRY_VERIFY2_WITH_TIMEOUT(!cancel->isHidden() && cancel->isEnabled(),
                                  qPrintable(status->text()), 30000);
        QVERIFY(form->ConThrd()->IsUpdating(&device, record));
        QTest::mouseClick(cancel, Qt::LeftButton);
        QVERIFY(!form->ConThrd()->IsUpdating(&device, record));
        form.reset();
        QVERIFY(!device.Changed);
    }

    // The program's own setup goes to the desktop when the window goes, and only when it
    // came over verified https.
    void TheSetupIsOpenedOnlyWhenTrusted_data() {
        QTest::addColumn<bool>("https");
        QTest::newRow("https") << true;
        QTest::newRow("http") << false;
    }

    void TheSetupIsOpenedOnlyWhenTrusted() {
        QFETCH(bool, https);
        test::TestCertificate certificate;
        test::VendorServer server(certificate);
        Environment(https ? server.TlsUrl() : server.Url(), https ? certificate.CertFile() : "");
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler("file", &catcher, "Open");
        auto form = Form();
        // Downloaded at the first pass; AutoUpdateApp is on, so the window asks to end.
        QTRY_VERIFY_WITH_TIMEOUT(form->DoUpdate(), 60000);
        form.reset();
        QDesktopServices::unsetUrlHandler("file");
        QVERIFY(QFileInfo::exists(QString::fromStdString(TConnectThread::AppSetupPath())));
        if (https) {
            QCOMPARE(catcher.Urls.size(), 1);
            QCOMPARE(catcher.Urls[0],
                     QUrl::fromLocalFile(QString::fromStdString(TConnectThread::AppSetupPath())));
        } else {
            QVERIFY(catcher.Urls.isEmpty());
        }
    }
};

QTEST_MAIN(PuMainFormUpdatesTest)
#include "PuMainFormUpdates_qtest.moc"
