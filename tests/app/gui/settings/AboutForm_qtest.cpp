/*
 * Checks the about dialog by reaching into it through object names: its fixed texts and geometry,
 * the licence text, and which keys and clicks close it. The dialog is compared straight after
 * construction, so a scoped helper has to write the licence beside the running test program before
 * the form is built, and it removes the file when the test ends. The licence reader is also called
 * directly on other folders. The closing test is driven by a table whose rows name a widget and
 * the expected outcome.
 */
#include "app/gui/settings/AboutForm.h"
#include "tests/app/gui/DialogTestSupport.h"
#include "tests/support/TempDataFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include <filesystem>

using pelto::gui::ReadLicenceText;
using pelto::gui::TAboutForm;

namespace {

// The licence beside this test program, as the build puts it beside the program.
class TLicenceBesideProgram {
  public:
    explicit TLicenceBesideProgram(const QByteArray& Text) {
        QFile file(Path());
        if (file.open(QIODevice::WriteOnly))
            file.write(Text);
    }
    ~TLicenceBesideProgram() { QFile::remove(Path()); }
    // Copying is barred because each copy's destructor would remove the one shared file while the
    // other object still counts on it.
    TLicenceBesideProgram(const TLicenceBesideProgram&) = delete;
    TLicenceBesideProgram& operator=(const TLicenceBesideProgram&) = delete;

    static QString Path() { return QCoreApplication::applicationDirPath() + "/license_pu.txt"; }
};

QString LicenceShown(TAboutForm& Form) {
    return Form.findChild<QPlainTextEdit*>("Memo1")->toPlainText();
}

} // namespace

class AboutFormTest : public QObject {
    Q_OBJECT

  private slots:
    void ShowsVersionNoticeAndLicence() {
        TLicenceBesideProgram licence("Pelto Updater licence\r\nSecond line\r\n");
        TAboutForm form;
        QCOMPARE(form.windowTitle(), QString("About"));
        QCOMPARE(form.size(), QSize(433, 317));
        QCOMPARE(form.findChild<QLabel*>("LabelSoftwareVersion")->text(),
                 QString("Version 1.6 (2014.12.5)"));
        const QLabel* copyright = form.findChild<QLabel*>("LabelCopyright");
        QVERIFY(copyright->text().startsWith("Pelto Updater"));
        QVERIFY(copyright->text().contains("2014"));
        // QRect::right() is x + width - 1, so 1 is added to get the edge itself, which must lie at
        // x = 336 within the parent.
        QCOMPARE(copyright->geometry().right() + 1, 336);
        QCOMPARE(copyright->y(), 292);
        QCOMPARE(LicenceShown(form), QString("Pelto Updater licence\nSecond line\n"));
        for (const char* picture : {"ImageIcon", "ImageTitle", "ImageHalvane"})
            QVERIFY(!form.findChild<QLabel*>(picture)->pixmap().isNull());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        pelto::test::SaveScreenshot(form, "AboutForm");
    }

    void LicenceFileMissingOrUnreadable() {
        // A licence left by an earlier run would fill the memo, so it is removed first; having no
        // file to remove is fine too.
        QFile::remove(TLicenceBesideProgram::Path());
        TAboutForm form;
        QCOMPARE(LicenceShown(form), QString());

        // First the folder holds no licence, then a directory bears the licence's name: it exists
        // but cannot be read as a file. Both must give an empty text; QCOMPARE treats a null and
        // an empty QString as equal.
        pelto::test::TempFolder temp;
        QCOMPARE(ReadLicenceText(QString::fromStdString(temp.Path())), QString());
        std::filesystem::create_directory(temp.Path() + "/license_pu.txt");
        QCOMPARE(ReadLicenceText(QString::fromStdString(temp.Path())), QString());
    }

    // The shipped licence lies beside the program the build made.
    void BuildPutsTheLicenceBesideTheProgram() {
        const QString shipped = QStringLiteral(PELTO_BINARY_DIR "/ui");
        if (!QFile::exists(shipped + "/PeltoUpdater"))
            QSKIP("the program PeltoUpdater is not built");
        QVERIFY(ReadLicenceText(shipped).contains("Pelto Updater"));
    }

    // Escape and a click on the listed parts close the dialog; a click on the title
    // artwork or into the licence text does not.
    void ClosesOnEscapeAndClicks_data() {
        QTest::addColumn<QString>("Target");
        QTest::addColumn<bool>("Closes");
        QTest::newRow("Escape") << "" << true;
        QTest::newRow("version line") << "LabelSoftwareVersion" << true;
        QTest::newRow("icon") << "ImageIcon" << true;
        QTest::newRow("rights notice") << "LabelCopyright" << true;
        QTest::newRow("logo") << "ImageHalvane" << true;
        QTest::newRow("panel") << "PanelMain" << true;
        QTest::newRow("title artwork") << "ImageTitle" << false;
        QTest::newRow("licence text") << "Memo1" << false;
    }
    void ClosesOnEscapeAndClicks() {
        QFETCH(QString, Target);
        QFETCH(bool, Closes);
        TLicenceBesideProgram licence("licence");
        TAboutForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        if (Target.isEmpty()) {
            QTest::keyClick(&form, Qt::Key_Escape);
        } else {
            QWidget* widget = form.findChild<QWidget*>(Target);
            // A text edit is a scroll area whose viewport receives the real clicks, so the click
            // has to go there to match what a user does.
            if (auto* memo = qobject_cast<QPlainTextEdit*>(widget))
                widget = memo->viewport();
            QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(5, 5));
        }
        QCOMPARE(form.isVisible(), !Closes);
    }
};

QTEST_MAIN(AboutFormTest)
#include "AboutForm_qtest.moc"
