#include "app/gui/repair/RepForm.h"
#include "app/gui/shell/QtDispatcher.h"
#include "device/activesync/Rapi.h"
#include "foundation/PeltoInfo.h"
#include "foundation/PeltoUpdateInfo.h"
#include "tests/app/gui/DialogTestSupport.h"
#include "tests/support/PeltoDrives.h"
#include "tests/support/RapiEmulator.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/VendorServer.h"
#include "update/engine/ConnectThread.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using pelto::TConnectThread;
using pelto::TPeltoInfo;
using pelto::TPeltoInfoList;
using pelto::TPeltoType;
using pelto::gui::TRepForm;
namespace fs = std::filesystem;
namespace test = pelto::test;

namespace {

// UseRapiEmulator() is called while statics are initialised, before main() and so before
// initTestCase() calls LoadRapi(). The answer is kept to be checked there.
const bool GEmulator = test::UseRapiEmulator();

const QString Finished = "Repair finished. Please update your Pelto.";
const QString NothingToDo = "Nothing to repair. Your Pelto is OK.";
const QString Failed = "Pelto could not be repaired. Please contact Halvane for further support.";
// An upper limit only: the wait in ExpectResult ends as soon as the result page shows.
constexpr int RepairTimeoutMs = 60000;

// What a user with the program running has: the vendor server, the Qt hand-overs and a
// running connection thread that reports the devices it finds.
class Rig {
  public:
    Rig() {
        test::SetAppHomes(FData.Path());
        FServer.UseAsVendor();
        FConn = std::make_unique<TConnectThread>(600000, false);
        FConn->OnDeviceConnected = [this](pelto::TObject*, const TPeltoInfoList& Devices) {
            for (const std::shared_ptr<TPeltoInfo>& dev : Devices)
                Found.push_back(dev->DriveLetter);
        };
        FConn->Start();
    }
    ~Rig() { FConn.reset(); }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    TConnectThread* Conn() const { return FConn.get(); }
    std::vector<std::string> Found; // places of the devices reported so far

  private:
    test::TempFolder FData;
    pelto::gui::TQtDispatcher FDispatcher;
    test::VendorServer FServer;
    std::unique_ptr<TConnectThread> FConn;
};

QStringList Entries(const QComboBox* Combo) {
    QStringList entries;
    for (int i = 0; i < Combo->count(); ++i)
        entries << Combo->itemText(i);
    return entries;
}

QString Place(const test::TempFolder& Folder) {
    return QString::fromStdString(Folder.Path());
}

void Shot(QWidget& Window, const char* Name) {
    // Without the variable getenv() gives null and no picture is taken, so an ordinary run writes
    // no files here.
    if (const char* folder = std::getenv("PELTO_SCREENSHOTS"))
        Window.grab().save(QString(folder) + "/" + Name + ".png");
}

// Next from page 1 with Drive chosen and from page 2 with Kind chosen: the repair starts.
void StartRepair(TRepForm& Form, const QString& Drive, int KindIndex) {
    const int drive = Form.ComboDrives()->findText(Drive);
    // findText() gives -1 for a place that is not listed. A failed check returns from this helper
    // only; the test that called it goes on with its next line.
    QVERIFY(drive >= 0);
    Form.ComboDrives()->setCurrentIndex(drive);
    Form.ButtonNext()->click();
    QCOMPARE(Form.Page(), TRepForm::pgIdentify);
    // KindIndex is the row in the list: 0 for Pelto, 1 for Pelto 3, 2 for Pelto IGC.
    Form.ComboTypes()->setCurrentIndex(KindIndex);
    Form.ButtonNext()->click();
    QCOMPARE(Form.Page(), TRepForm::pgProgress);
}

void ExpectResult(TRepForm& Form, const QString& Text) {
    // The wait keeps the event loop running, so the end of the repair can reach the form. The
    // button checks after it hold for success and failure alike.
    QTRY_COMPARE_WITH_TIMEOUT(Form.Page(), TRepForm::pgResult, RepairTimeoutMs);
    QCOMPARE(Form.LabelResultHeading()->text(), Text);
    QCOMPARE(Form.ButtonNext()->text(), QString("Close"));
    QVERIFY(Form.ButtonNext()->isEnabled());
    QVERIFY(Form.ButtonBack()->isHidden());
}

} // namespace

class RepFormTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        // When a check fails in initTestCase(), Qt Test runs none of the tests, so no repair
        // starts without the emulator.
        QVERIFY(GEmulator);
        pelto::LoadRapi();
    }

    // Mounted drives in order, then "ActiveSync", which is selected; a named folder that
    // is not there (a reader without its card) is not offered.
    void DriveListInOrderWithActiveSyncLast() {
        test::TempFolder first;
        test::TempFolder second;
        // Without an emulated device the list can be empty, as the next test expects, so this one
        // is there for the "ActiveSync" entry.
        test::EmulatedDevice device;
        const std::string absent = first.Path() + "/no-card";
        const test::ScopedPeltoDrives drives(first.Path() + ":" + absent + ":" + second.Path());
        TRepForm form;
        const QStringList entries = Entries(form.ComboDrives());
        QVERIFY2(entries.size() >= 3, qPrintable(entries.join(", ")));
        // Media mounted on the machine itself may stand before the test's own entries, so just the
        // last three are compared. With four entries mid(1) gives those three, and the selected
        // index must be 3.
        QCOMPARE(entries.mid(entries.size() - 3),
                 (QStringList{Place(first), Place(second), "ActiveSync"}));
        QCOMPARE(form.ComboDrives()->currentIndex(), entries.size() - 1);
        QVERIFY(!entries.contains(QString::fromStdString(absent)));
        QCOMPARE(Entries(form.ComboTypes()), (QStringList{"Pelto", "Pelto 3", "Pelto IGC"}));
        QCOMPARE(form.ComboTypes()->currentIndex(), 0);
        QCOMPARE(form.windowTitle(), QString("Repair my Pelto"));
        QCOMPARE(form.ButtonNext()->text(), QString("Yes"));
        QVERIFY(form.ButtonBack()->isHidden());
        form.resize(480, 280);
        Shot(form, "repair-1-choose");
    }

    void NoDriveOffersNoWayForward() {
        const test::ScopedPeltoDrives drives("/nonexistent-pelto-drive");
        TRepForm form;
        if (form.ComboDrives()->count() > 0)
            QSKIP("this machine has a removable medium mounted");
        QCOMPARE(form.LabelChooseHeading()->text(), QString("No removable devices detected."));
        QVERIFY(form.ComboDrives()->isHidden());
        QVERIFY(form.ButtonNext()->isHidden());
        Shot(form, "repair-0-no-drive");
    }

    // Each kind on a bare device ends repaired, and the connection thread finds the
    // device again by itself.
    void RepairOfEachKind_data() {
        QTest::addColumn<int>("KindIndex");
        QTest::addColumn<bool>("OnActiveSync");
        QTest::newRow("Pelto on a drive") << 0 << false;
        QTest::newRow("Pelto 3 on a drive") << 1 << false;
        QTest::newRow("Pelto IGC on ActiveSync") << 2 << true;
    }
    void RepairOfEachKind() {
        QFETCH(int, KindIndex);
        QFETCH(bool, OnActiveSync);
        test::TempFolder bare;
        // Filled for the ActiveSync row only, and declared ahead of the rig and the form so that
        // the device outlives both.
        std::optional<test::EmulatedDevice> device;
        if (OnActiveSync)
            device.emplace();
        const test::ScopedPeltoDrives drives(bare.Path());
        Rig rig;
        TRepForm form;
        form.SetConThrd(rig.Conn());
        StartRepair(form, OnActiveSync ? "ActiveSync" : Place(bare), KindIndex);
        QVERIFY(!form.ButtonNext()->isEnabled());
        // The form is not shown in this test, so isVisible() would be false for every control.
        // isVisibleTo() tells whether the button would appear together with the form.
        QVERIFY(form.ButtonBack()->isVisibleTo(&form));
        QVERIFY(form.RepairRunning());
        // Rows count from 0 and the matching type values from 1: row 2, Pelto IGC, must give the
        // value 3 in both records.
        QCOMPARE(form.Dev()->SoftwareType, static_cast<TPeltoType>(KindIndex + 1));
        QCOMPARE(form.Upt()->SoftwareType, static_cast<TPeltoType>(KindIndex + 1));
        QCOMPARE(form.Dev()->DriveLetter, OnActiveSync ? std::string("0") : bare.Path());
        // The pictures have fixed names, so a single row takes them and the others do not
        // overwrite them.
        if (KindIndex == 0) {
            form.resize(480, 280);
            Shot(form, "repair-3-progress");
        }
        ExpectResult(form, Finished);
        // The emulated device keeps its files in its Flash() folder but is reported under the
        // place "0", so the file checks and the search in Found need different strings.
        const std::string root = OnActiveSync ? device->Flash() : bare.Path();
        QVERIFY(fs::is_regular_file(root + "/PELTO.NAV"));
        QVERIFY(fs::is_regular_file(root + "/2577/MSOARIX.EXE"));
        const std::string place = OnActiveSync ? "0" : bare.Path();
        // Found keeps earlier reports, so the device may be reported before or after the result
        // page shows.
        QTRY_VERIFY_WITH_TIMEOUT(
            std::find(rig.Found.begin(), rig.Found.end(), place) != rig.Found.end(), 30000);
        if (KindIndex == 0)
            Shot(form, "repair-4-result");
        form.ButtonNext()->click();
        QCOMPARE(form.result(), int(QDialog::Accepted));
    }

    void IntactDeviceNeedsNothing() {
        test::PeltoDriveFolder drive;
        // The type installed goes with row 1 chosen below, so the repair finds everything in
        // place.
        drive.Install(pelto::otPara3);
        const test::ScopedPeltoDrives drives(drive.Path());
        Rig rig;
        TRepForm form;
        form.SetConThrd(rig.Conn());
        StartRepair(form, Place(drive), 1);
        ExpectResult(form, NothingToDo);
    }

    // A device whose software is reached through a link is no Pelto to the detection, so
    // the wizard does not call it fine either; nothing is written through the link.
    void LinkedSoftwareIsNotFine_data() {
        QTest::addColumn<bool>("LinkedFolder");
        QTest::newRow("2577 a link") << true;
        QTest::newRow("2577/MSOARIX.EXE a link") << false;
    }
    void LinkedSoftwareIsNotFine() {
        QFETCH(bool, LinkedFolder);
        test::PeltoDriveFolder outside;
        outside.Install(pelto::otRegular);
        const std::string before = test::ReadFile(outside.Path() + "/2577/MSOARIX.EXE");
        test::PeltoDriveFolder drive;
        drive.WriteMarker();
        if (LinkedFolder) {
            fs::create_directory_symlink(outside.Path() + "/2577", drive.Path() + "/2577");
        } else {
            fs::create_directories(drive.Path() + "/2577");
            fs::create_symlink(outside.Path() + "/2577/MSOARIX.EXE",
                               drive.Path() + "/2577/MSOARIX.EXE");
        }
        const test::ScopedPeltoDrives drives(drive.Path());
        Rig rig;
        TRepForm form;
        form.SetConThrd(rig.Conn());
        StartRepair(form, Place(drive), 0);
        ExpectResult(form, Failed);
        QVERIFY(fs::is_symlink(drive.Path() + (LinkedFolder ? "/2577" : "/2577/MSOARIX.EXE")));
        QCOMPARE(test::ReadFile(outside.Path() + "/2577/MSOARIX.EXE"), before);
        QVERIFY(rig.Found.empty());
    }

    // A drive pulled after it was listed cannot be repaired.
    void PulledDriveFails() {
        // Held by pointer so that the folder can vanish in mid-test; its place is copied first,
        // because StartRepair needs it later.
        auto drive = std::make_unique<test::TempFolder>();
        const QString place = Place(*drive);
        const test::ScopedPeltoDrives drives(drive->Path());
        Rig rig;
        TRepForm form;
        form.SetConThrd(rig.Conn());
        // This must follow the form's creation: a folder already gone would not be listed, and
        // StartRepair could not choose it.
        drive.reset();
        StartRepair(form, place, 0);
        ExpectResult(form, Failed);
    }

    // Without the connection thread a repair fails at once.
    void WithoutConnectionThreadFailsAtOnce() {
        test::TempFolder bare;
        const test::ScopedPeltoDrives drives(bare.Path());
        TRepForm form;
        form.ComboDrives()->setCurrentIndex(form.ComboDrives()->findText(Place(bare)));
        // StartRepair does not fit here, as it expects the progress page. The second click has to
        // reach the result page before it returns, with no event loop in between.
        form.ButtonNext()->click();
        form.ButtonNext()->click();
        QCOMPARE(form.Page(), TRepForm::pgResult);
        QCOMPARE(form.LabelResultHeading()->text(), Failed);
        QVERIFY(!fs::exists(bare.Path() + "/PELTO.NAV"));
    }

    // Back on each page as the wizard's table says, and a second repair with fresh records.
    void BackOnEveryPage() {
        test::TempFolder bare;
        const test::ScopedPeltoDrives drives(bare.Path());
        Rig rig;
        TRepForm form;
        form.SetConThrd(rig.Conn());
        form.ComboDrives()->setCurrentIndex(form.ComboDrives()->findText(Place(bare)));

        form.ButtonBack()->click(); // page 1: nothing
        QCOMPARE(form.Page(), TRepForm::pgChoose);
        form.ButtonNext()->click();
        QCOMPARE(form.Page(), TRepForm::pgIdentify);
        QCOMPARE(form.ButtonNext()->text(), QString("Repair"));
        QVERIFY(form.ButtonBack()->isVisibleTo(&form));
        QCOMPARE(form.ButtonBack()->text(), QString("Go back"));
        form.resize(480, 280);
        Shot(form, "repair-2-identify");
        form.ButtonBack()->click(); // page 2: back to page 1
        QCOMPARE(form.Page(), TRepForm::pgChoose);
        QCOMPARE(form.ButtonNext()->text(), QString("Yes"));
        QVERIFY(form.ButtonBack()->isHidden());
        QVERIFY(form.ButtonNext()->isEnabled());

        // Page 3: cancels the running repair (waiting for it) and frees its records.
        StartRepair(form, Place(bare), 0);
        QVERIFY(form.RepairRunning());
        // Once its files are written the repair only waits for the device to be found again.
        QTRY_VERIFY_WITH_TIMEOUT(fs::exists(bare.Path() + "/2577/MSOARIX.EXE"), 30000);
        form.ButtonBack()->click();
        QCOMPARE(form.Page(), TRepForm::pgIdentify);
        QVERIFY(!form.RepairRunning());
        QVERIFY(form.Dev() == nullptr);
        QVERIFY(form.Upt() == nullptr);
        QVERIFY(form.ButtonNext()->isEnabled());
        test::DeliverQueued(); // its end is not shown
        QCOMPARE(form.Page(), TRepForm::pgIdentify);

        // The device the cancelled repair left is intact.
        form.ButtonNext()->click();
        QVERIFY(form.Upt() != nullptr);
        QCOMPARE(form.Upt()->UpdateType, pelto::utRepair); // a fresh record
        ExpectResult(form, NothingToDo);

        // Page 4: back to page 2, and a second repair with fresh records.
        form.ButtonBack()->click();
        QCOMPARE(form.Page(), TRepForm::pgIdentify);
        QCOMPARE(form.ButtonNext()->text(), QString("Repair"));
        QVERIFY(form.ButtonBack()->isVisibleTo(&form));
        fs::remove(bare.Path() + "/2577/MSOARIX.EXE");
        form.ButtonNext()->click();
        QCOMPARE(form.Upt()->UpdateType, pelto::utRepair);
        ExpectResult(form, Finished);
    }

    // While a repair runs the wizard cannot be closed; it closes once the result is shown.
    void ClosingWaitsForTheResult() {
        test::TempFolder bare;
        const test::ScopedPeltoDrives drives(bare.Path());
        Rig rig;
        TRepForm form;
        form.SetConThrd(rig.Conn());
        // Shown because the visibility checks below mean nothing for a window that was never open.
        form.show();
        StartRepair(form, Place(bare), 0);
        QVERIFY(!form.close());
        QVERIFY(form.isVisible());
        // Escape makes a QDialog call reject() without a close event, so it is a second way out
        // that must be blocked too.
        QTest::keyClick(&form, Qt::Key_Escape);
        QVERIFY(form.isVisible());
        QCOMPARE(form.Page(), TRepForm::pgProgress);
        ExpectResult(form, Finished);
        QVERIFY(form.close());
        QVERIFY(!form.isVisible());
    }

    // A wizard freed while its repair runs waits for the repair and hears nothing later.
    void FreedDuringARepair() {
        test::TempFolder bare;
        const test::ScopedPeltoDrives drives(bare.Path());
        Rig rig;
        auto form = std::make_unique<TRepForm>();
        form->SetConThrd(rig.Conn());
        StartRepair(*form, Place(bare), 0);
        QVERIFY(form->RepairRunning());
        form.reset();
        QVERIFY(fs::is_regular_file(bare.Path() + "/2577/MSOARIX.EXE"));
        test::DeliverQueued();
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its moc output is included below; without it
// the program would not link.
QTEST_MAIN(RepFormTest)
#include "RepForm_qtest.moc"
