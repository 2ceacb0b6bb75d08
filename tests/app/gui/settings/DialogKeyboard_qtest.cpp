// The dialogs with the keyboard alone and as a screen reader reads them.
#include "app/gui/report/ProblemReportForm.h"
#include "app/gui/settings/AboutForm.h"
#include "app/gui/settings/SettingForm.h"
#include "settings/LanguageManager.h"
#include "settings/PuSettings.h"
#include "settings/Translation.h"
#include "tests/app/gui/DialogTestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QTest>

#include <functional>
#include <memory>

using namespace pelto;
using namespace pelto::gui;

namespace {

// What a screen reader reads out for the control: its name, or for a combo box, whose name
// is its value on this platform, the first label it is labelled by.
QString AccessibleName(QWidget* Widget) {
    // Without an accessibility interface the name comes back empty, which the caller's comparison
    // reports as a mismatch.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(Widget);
    if (!face)
        return {};
    // relations() returns pairs of interface and relation, and the first non-null label wins. A
    // combo box without one falls through to its plain name below.
    if (qobject_cast<QComboBox*>(Widget))
        for (const auto& [label, relation] : face->relations(QAccessible::Label))
            if (label)
                return label->text(QAccessible::Name);
    return face->text(QAccessible::Name);
}

// "(none)" tells a missing focus apart from a focused widget without an object name, which would
// give an empty string.
QString Focused() {
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QString("(none)");
}

// Every kind but "settings" and "report" yields the about dialog, so a misspelt kind in a table
// would quietly test that one.
std::unique_ptr<QDialog> MakeDialog(const QString& Kind) {
    if (Kind == "settings")
        return std::make_unique<TSettingForm>();
    if (Kind == "report")
        return std::make_unique<TCrashSubmitForm>();
    return std::make_unique<TAboutForm>();
}

} // namespace

class DialogKeyboardTest : public QObject {
    Q_OBJECT

  private:
    // These own what the application pointers refer to. cleanup clears the pointers and resets
    // only the folder; the settings and the language manager live until the next init replaces
    // them or the test object ends.
    std::unique_ptr<test::ScopedDataFolder> FFolders;
    std::unique_ptr<TPuSettings> FSettings;
    std::unique_ptr<TLanguageManager> FLanguages;

  private slots:
    // The folder comes first so that it is in place when the settings and the language manager are
    // constructed.
    void init() {
        FFolders = std::make_unique<test::ScopedDataFolder>();
        FSettings = std::make_unique<TPuSettings>();
        FSettings->InitEmpty();
        FSettings->CheckDefaults();
        FLanguages = std::make_unique<TLanguageManager>();
        SetAppSettings(FSettings.get());
        SetAppLanguageManager(FLanguages.get());
    }

    // AppTranslation is shared by the tests here, so without the switch back to English a German
    // row would leave later dialogs in German.
    void cleanup() {
        SetAppSettings(nullptr);
        SetAppLanguageManager(nullptr);
        AppTranslation().SelectLanguage("en");
        FFolders.reset();
    }

    // Each field is read out by its own label, in the language in effect.
    void EachFieldHasItsName_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QStringList>("names"); // object name, then what is read out
        QTest::newRow("settings en")
            << "en"
            << "settings"
            << QStringList{"ComboLanguage",      "Language",
                           "ComboAutoUpdateApp", "When a new Pelto Updater is available",
                           "ButtonOK",           "OK"};
        QTest::newRow("settings de")
            << "de"
            << "settings"
            << QStringList{"ComboLanguage", "Sprache", "ComboAutoUpdateApp",
                           "Wenn ein neuer Pelto Updater verfügbar ist"};
        QTest::newRow("report en")
            << "en"
            << "report" << QStringList{"Memo1",  "Tell us about it", "EditName",
                                       "Name",   "EditEmail",        "E-mail",
                                       "Status", "Sending progress", "ButtonCancel",
                                       "Cancel"};
        QTest::newRow("report de")
            << "de"
            << "report" << QStringList{"EditEmail", "E-Mail", "Status", "Sendefortschritt"};
        QTest::newRow("about en") << "en"
                                  << "about"
                                  << QStringList{"Memo1",         "Licence",      "ImageIcon",
                                                 "Pelto Updater", "ImageHalvane", "Halvane"};
        QTest::newRow("about de") << "de"
                                  << "about" << QStringList{"Memo1", "Lizenz"};
    }

    void EachFieldHasItsName() {
        QFETCH(QString, language);
        QFETCH(QString, dialog);
        QFETCH(QStringList, names);
        // Selected before the dialog is built, because its texts are read right after construction
        // and nothing here asks it to translate itself anew.
        AppTranslation().SelectLanguage(language.toStdString());
        const std::unique_ptr<QDialog> form = MakeDialog(dialog);
        // Walks the flat list in steps of two: the four entries of "settings de" give i = 0 and i
        // = 2, and at i = 4 the condition 5 < 4 ends the loop. A last name without a partner would
        // be skipped.
        for (qsizetype i = 0; i + 1 < names.size(); i += 2) {
            auto* control = form->findChild<QWidget*>(names[i]);
            QVERIFY2(control, qPrintable(names[i]));
            QCOMPARE(AccessibleName(control), names[i + 1]);
        }
    }

    // The first field has the focus when the dialog opens; Tab goes along the layout.
    void FocusAndTab_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QStringList>("chain");
        QTest::newRow("settings") << "settings"
                                  << QStringList{"ComboLanguage",   "ComboAutoUpdateApp",
                                                 "CheckLoginStart", "ButtonDefaults",
                                                 "ButtonOK",        "ButtonCancel"};
        QTest::newRow("report") << "report"
                                << QStringList{"Memo1",      "EditName",   "EditEmail",
                                               "ButtonLogs", "ButtonSend", "ButtonCancel"};
        // With a single stop, Tab has to bring the focus back to Memo1, so the expected record is
        // Memo1 twice.
        QTest::newRow("about") << "about" << QStringList{"Memo1"};
    }

    void FocusAndTab() {
        QFETCH(QString, dialog);
        QFETCH(QStringList, chain);
        const std::unique_ptr<QDialog> form = MakeDialog(dialog);
        form->show();
        // The application has a focus widget only while one of its windows is active, and
        // activation may arrive late, so the first comparison is retried.
        QApplication::setActiveWindow(form.get());
        QTRY_COMPARE(Focused(), chain.first());
        QStringList seen{Focused()};
        // One Tab per stop, so the record ends where it began: the settings dialog's 6 stops take
        // 6 Tabs and give 7 names, the last being ComboLanguage again. An extra or skipped stop
        // shifts the list and fails the comparison.
        for (qsizetype i = 1; i <= chain.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen << Focused();
        }
        QCOMPARE(seen, chain + QStringList{chain.first()});
    }

    // Enter does what the default button does, Escape what Cancel does.
    void EnterAndEscape_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::newRow("settings Enter")
            << "settings" << int(Qt::Key_Return) << int(QDialog::Accepted);
        QTest::newRow("settings Escape")
            << "settings" << int(Qt::Key_Escape) << int(QDialog::Rejected);
        QTest::newRow("report Escape") << "report" << int(Qt::Key_Escape) << int(QDialog::Rejected);
        QTest::newRow("about Escape") << "about" << int(Qt::Key_Escape) << int(QDialog::Rejected);
    }

    void EnterAndEscape() {
        QFETCH(QString, dialog);
        QFETCH(int, key);
        QFETCH(int, result);
        const std::unique_ptr<QDialog> form = MakeDialog(dialog);
        // A new QDialog already has the result 0, which equals Rejected. Starting from -1 makes
        // the Escape rows prove that the key really set a result.
        form->setResult(-1);
        form->show();
        QApplication::setActiveWindow(form.get());
        // keyClick needs a widget, and there is none until the window is active. The key then goes
        // to the field in focus and has to reach the dialog from there.
        QTRY_VERIFY(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key));
        QTRY_VERIFY(!form->isVisible());
        QCOMPARE(form->result(), result);
    }
};

QTEST_MAIN(DialogKeyboardTest)
#include "DialogKeyboard_qtest.moc"
