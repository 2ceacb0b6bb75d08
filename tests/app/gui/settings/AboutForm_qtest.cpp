/*
 * Checks the About dialog: its fixed texts and layout, how the licence file is turned into flowing
 * paragraphs, and which keys and clicks close it. Tests that need a licence write their own file
 * beside the test program before they build the dialog, and the file is removed when the test
 * ends. The reading function is also called directly on other folders, to cover a missing or
 * unreadable file and the licence the build delivers.
 */
#include "app/gui/settings/AboutForm.h"
#include "tests/app/gui/DialogTestSupport.h"
#include "tests/support/TempDataFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <filesystem>

using pelto::gui::ReadLicenceText;
using pelto::gui::TAboutForm;

namespace {

// The licence beside this test program, as the build puts it beside the program.
class TLicenceBesideProgram {
  public:
    // Opened without text mode, so the CRLF line ends in Text reach the file unchanged. An
    // existing file is replaced.
    explicit TLicenceBesideProgram(const QByteArray& Text) {
        QFile file(Path());
        if (file.open(QIODevice::WriteOnly))
            file.write(Text);
    }
    // Removes the file also when a check fails and the test returns early, so the next test does
    // not meet it.
    ~TLicenceBesideProgram() { QFile::remove(Path()); }
    // A copy would delete the file in its destructor while the first object still counts on it.
    TLicenceBesideProgram(const TLicenceBesideProgram&) = delete;
    TLicenceBesideProgram& operator=(const TLicenceBesideProgram&) = delete;

    // Static, so that the test for a missing file can clear the place without writing a licence
    // first.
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
        TLicenceBesideProgram licence("Pelto Updater licence\r\n\r\nFirst paragraph\r\n");
        TAboutForm form;
        QCOMPARE(form.windowTitle(), QString("About"));
        QCOMPARE(form.size(), QSize(433, 317));
        QCOMPARE(form.findChild<QLabel*>("LabelSoftwareVersion")->text(),
                 QString("Version 1.6 (2014.12.5)"));
        const QLabel* copyright = form.findChild<QLabel*>("LabelCopyright");
        QVERIFY(copyright->text().startsWith("Pelto Updater"));
        QVERIFY(copyright->text().contains("2014"));
        // QRect::right() gives left + width - 1, so 1 is added to get the edge itself: the notice
        // ends at 336, whatever its width.
        QCOMPARE(copyright->geometry().right() + 1, 336);
        QCOMPARE(copyright->y(), 292);
        // The CRLF line ends of the file show up as plain line feeds, and the blank line between
        // paragraphs is kept.
        QCOMPARE(LicenceShown(form), QString("Pelto Updater licence\n\nFirst paragraph\n"));
        // A label whose picture could not be loaded still exists, only with a null pixmap.
        for (const char* picture : {"ImageIcon", "ImageTitle", "ImageHalvane"})
            QVERIFY(!form.findChild<QLabel*>(picture)->pixmap().isNull());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        pelto::test::SaveScreenshot(form, "AboutForm");
    }

    // The file's lines are broken at 90 columns; the box is narrower. Each paragraph is one
    // line of the text, wrapped by the box alone, so that every line but a paragraph's last
    // is about full; list items and indented lines keep their own lines.
    void TheLicenceFlowsIntoTheBox() {
        // Covers the joins one by one: "keeping" and "their" get one space between them, and
        // "computers." with two trailing spaces also ends up with just one before "You". The lines
        // starting with "- ", "* ", "2. " or a space must not be joined to the line before.
        TLicenceBesideProgram licence(
            "Pelto Updater licence\r\n\r\n"
            "Pelto Updater is provided free of charge to owners of Pelto flight computers, for "
            "keeping\r\ntheir own devices up to date. You may install and use it on any number of "
            "computers.  \r\nYou may not sell it.\r\n\r\n"
            "It may not be:\r\n- sold,\r\n* lent,\r\n2. rented.\r\n  An indented line\r\n");
        TAboutForm form;
        QCOMPARE(LicenceShown(form),
                 QString("Pelto Updater licence\n\n"
                         "Pelto Updater is provided free of charge to owners of Pelto flight "
                         "computers, for keeping their own devices up to date. You may install "
                         "and use it on any number of computers. You may not sell it.\n\n"
                         "It may not be:\n- sold,\n* lent,\n2. rented.\n  An indented line\n"));
        form.show();
        // The line layout read below depends on the box's real width, so the window has to be on
        // the screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* memo = form.findChild<QPlainTextEdit*>("Memo1");
        // Every line of the text is a block: 0 is the title, 1 the blank line, 2 the long
        // paragraph.
        const QTextBlock paragraph = memo->document()->findBlockByNumber(2);
        const QTextLayout* layout = paragraph.layout();
        // With three lines or more, the loop below, which leaves out the last one, compares at
        // least two.
        QVERIFY(layout->lineCount() >= 3);
        for (int line = 0; line + 1 < layout->lineCount(); ++line) {
            const QTextLine shown = layout->lineAt(line);
            // A break left over from the file would end a line early. 70 percent leaves room for a
            // long word that moved to the next line.
            QVERIFY2(shown.naturalTextWidth() > 0.7 * shown.width(),
                     qPrintable(QString("line %1: %2 of %3")
                                    .arg(line)
                                    .arg(shown.naturalTextWidth())
                                    .arg(shown.width())));
        }
    }

    void LicenceFileMissingOrUnreadable() {
        // Clears a file that may have been left there; the dialog must still open, with an empty
        // text box.
        QFile::remove(TLicenceBesideProgram::Path());
        TAboutForm form;
        QCOMPARE(LicenceShown(form), QString());

        pelto::test::TempFolder temp;
        QCOMPARE(ReadLicenceText(QString::fromStdString(temp.Path())), QString());
        // A folder with the licence's name: the path exists but cannot be read as a file, and the
        // result must again be empty text.
        std::filesystem::create_directory(temp.Path() + "/license_pu.txt");
        QCOMPARE(ReadLicenceText(QString::fromStdString(temp.Path())), QString());
    }

    // The shipped licence lies beside the program the build made.
    void BuildPutsTheLicenceBesideTheProgram() {
        const QString shipped = QStringLiteral(PELTO_BINARY_DIR "/ui");
        // The test program can be built without the main program; the test is then skipped, not
        // failed.
        if (!QFile::exists(shipped + "/PeltoUpdater"))
            QSKIP("the program PeltoUpdater is not built");
        QVERIFY(ReadLicenceText(shipped).contains("Pelto Updater"));
    }

    // Escape and a click on the listed parts close the dialog; a click on the title
    // artwork or into the licence text does not.
    void ClosesOnEscapeAndClicks_data() {
        // Target is the object name of the widget to click; Closes tells whether the dialog must
        // be gone afterwards.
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
        // A row that names no widget is the keyboard case; the key goes to the dialog itself.
        if (Target.isEmpty()) {
            QTest::keyClick(&form, Qt::Key_Escape);
        } else {
            QWidget* widget = form.findChild<QWidget*>(Target);
            // A text box receives its mouse events through its viewport, so that is where a user's
            // click would arrive.
            if (auto* memo = qobject_cast<QPlainTextEdit*>(widget))
                widget = memo->viewport();
            QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(5, 5));
        }
        // Compared without waiting, as the dialog closes while the key or click is being handled.
        QCOMPARE(form.isVisible(), !Closes);
    }
};

// The .moc include that follows is needed because AboutFormTest, a Q_OBJECT class, is defined in
// this source file.
QTEST_MAIN(AboutFormTest)
#include "AboutForm_qtest.moc"
