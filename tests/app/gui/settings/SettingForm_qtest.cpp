/*
 * Tests the settings dialog against a settings object and a language manager that are installed as
 * the application's own and built afresh for each test. A typical test stores start values, builds
 * the dialog, which shows them, works its combo boxes and buttons, and then reads the settings
 * back. A listener on the language key records how often a change was announced. Because storing a
 * start value can itself notify, tests that do so clear that record before they build the dialog.
 */
#include "app/gui/settings/SettingForm.h"
#include "foundation/Object.h"
#include "settings/LanguageManager.h"
#include "settings/PuSettings.h"
#include "settings/Translation.h"
#include "tests/app/gui/DialogTestSupport.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

using namespace pelto;
using pelto::gui::TSettingForm;

namespace {

// Stands in for the main window's LanguageChanged: notes what it read each time.
class TLanguageListener : public TObject {
  public:
    std::vector<std::string> Seen;
    // Reads the setting inside the call, so a test can tell not only how often it was notified but
    // also that the new code was already stored by then.
    void LanguageChanged(TObject*) { Seen.push_back(AppSettings()->GetString("AppLanguage")); }
};

QComboBox* Combo(TSettingForm& Form, const char* Name) {
    return Form.findChild<QComboBox*>(Name);
}

void Click(TSettingForm& Form, const char* Button) {
    QTest::mouseClick(Form.findChild<QPushButton*>(Button), Qt::LeftButton);
}

QStringList Entries(QComboBox* Box) {
    QStringList entries;
    for (int i = 0; i < Box->count(); ++i)
        entries << Box->itemText(i);
    return entries;
}

} // namespace

class SettingFormTest : public QObject {
    Q_OBJECT

  private slots:
    // The listener is registered anew each time because the settings object is new; the listener
    // itself lasts across tests, so its record is cleared.
    void init() {
        FSettings = std::make_unique<TPuSettings>();
        FSettings->InitEmpty();
        FSettings->CheckDefaults();
        FLanguages = std::make_unique<TLanguageManager>(); // the catalogues of the build
        SetAppSettings(FSettings.get());
        SetAppLanguageManager(FLanguages.get());
        FSettings->AddListener("AppLanguage", {&FListener, &TLanguageListener::LanguageChanged});
        FListener.Seen.clear();
        AppTranslation().SelectLanguage("en");
    }
    // The application pointers are cleared before the objects are freed, so that neither is left
    // pointing at a destroyed one.
    void cleanup() {
        AppTranslation().SelectLanguage("en");
        SetAppSettings(nullptr);
        SetAppLanguageManager(nullptr);
        FSettings.reset();
        FLanguages.reset();
    }

    void LayoutAndEntries() {
        // Every language of the table, each by the name the table gives it.
        QCOMPARE(FLanguages->Codes,
                 (std::vector<std::string>{"",   "bg", "cz", "de", "dk", "en", "es",
                                           "fi", "fr", "gr", "hr", "hu", "it", "nl",
                                           "no", "pl", "po", "ro", "ru", "se", "sl_si"}));
        TSettingForm form;
        QCOMPARE(form.windowTitle(), QString("Settings"));
        QCOMPARE(form.size(), QSize(391, 204));
        QCOMPARE(Combo(form, "ComboLanguage")->geometry(), QRect(20, 50, 197, 22));
        QCOMPARE(Combo(form, "ComboAutoUpdateApp")->geometry(), QRect(20, 98, 197, 22));
        // The entries follow Codes index by index: 0 is the empty code and "<Default>", 3 is "de"
        // and "Deutsch", 20 is "sl_si" and "Slovenščina".
        QCOMPARE(Entries(Combo(form, "ComboLanguage")),
                 (QStringList{"<Default>",  "Bulgarian", "Cestina",  "Deutsch",    "Dansk",
                              "English",    "Espanol",   "Suomi",    "Français",   "Ellinika",
                              "Hrvatski",   "Magyar",    "Italiano", "Nederlands", "Norsk",
                              "Polski",     "Portugues", "Romana",   "Russkiy",    "Svenska",
                              "Slovenščina"}));
        QCOMPARE(Entries(Combo(form, "ComboAutoUpdateApp")),
                 (QStringList{"Ask before update", "Automatically update"}));
        for (const char* name : {"ButtonDefaults", "ButtonOK", "ButtonCancel"})
            QCOMPARE(form.findChild<QPushButton*>(name)->size(), QSize(92, 25));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        test::SaveScreenshot(form, "SettingForm-en");
    }

    // The stored choices are shown, and what the user picks is stored on OK; the
    // language's listener runs exactly when the language changed.
    void OkStoresTheChoices_data() {
        QTest::addColumn<bool>("AutoUpdate");
        QTest::addColumn<QString>("Language");
        QTest::addColumn<QString>("ShownUpdate");
        QTest::addColumn<QString>("ShownLanguage");
        // -1 leaves the box as it is; 0 picks asking first and 1 picks updating automatically. In
        // the next column an empty text means no pick, so the system's language is written there
        // as "<Default>".
        QTest::addColumn<int>("PickUpdate");
        QTest::addColumn<QString>("PickLanguage");
        QTest::addColumn<bool>("StoredUpdate");
        QTest::addColumn<QString>("StoredLanguage");
        QTest::addColumn<int>("ListenerCalls");
        // Only the update choice changes here, so AppLanguage stays empty and its listener is not
        // called.
        QTest::newRow("ask, then automatically") << false << ""
                                                 << "Ask before update"
                                                 << "<Default>" << 1 << "" << true << "" << 0;
        QTest::newRow("German, then the system's")
            << true << "de"
            << "Automatically update"
            << "Deutsch" << -1 << "<Default>" << true << "" << 1;
        // "SL_si" must find the entry of "sl_si" regardless of case. Picking index 0 and English
        // then stores false and "en", with one call.
        QTest::newRow("letter case of the stored code")
            << true << "SL_si"
            << "Automatically update"
            << "Slovenščina" << 0 << "English" << false << "en" << 1;
        // A match that ignores case must not rewrite the stored spelling: "sl_SI" stays as it is
        // instead of becoming "sl_si", and the listener stays quiet.
        QTest::newRow("no change") << false << "sl_SI"
                                   << "Ask before update"
                                   << "Slovenščina" << -1 << "" << false << "sl_SI" << 0;
        // "pt_BR" is not among the codes, so the box shows an empty text. OK must not take that
        // for the empty code of the system's language.
        QTest::newRow("stored code without a catalogue is kept")
            << true << "pt_BR"
            << "Automatically update"
            << "" << -1 << "" << true << "pt_BR" << 0;
    }
    void OkStoresTheChoices() {
        QFETCH(bool, AutoUpdate);
        QFETCH(QString, Language);
        QFETCH(QString, ShownUpdate);
        QFETCH(QString, ShownLanguage);
        QFETCH(int, PickUpdate);
        QFETCH(QString, PickLanguage);
        QFETCH(bool, StoredUpdate);
        QFETCH(QString, StoredLanguage);
        QFETCH(int, ListenerCalls);
        FSettings->SetBoolean("AutoUpdateApp", AutoUpdate, true);
        FSettings->SetString("AppLanguage", Language.toStdString(), true);
        // Storing the start values may already have called the listener, and only calls made from
        // here on are to be counted.
        FListener.Seen.clear();

        TSettingForm form;
        QCOMPARE(Combo(form, "ComboAutoUpdateApp")->currentText(), ShownUpdate);
        QCOMPARE(Combo(form, "ComboLanguage")->currentText(), ShownLanguage);
        if (PickUpdate >= 0)
            Combo(form, "ComboAutoUpdateApp")->setCurrentIndex(PickUpdate);
        if (!PickLanguage.isEmpty())
            Combo(form, "ComboLanguage")->setCurrentText(PickLanguage);
        form.show();
        Click(form, "ButtonOK");
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QVERIFY(!form.isVisible());
        QCOMPARE(FSettings->GetBoolean("AutoUpdateApp"), StoredUpdate);
        QCOMPARE(QString::fromStdString(FSettings->GetString("AppLanguage")), StoredLanguage);
        QCOMPARE(int(FListener.Seen.size()), ListenerCalls);
        for (const std::string& seen : FListener.Seen)
            QCOMPARE(QString::fromStdString(seen), StoredLanguage);
    }

    // OK writes both keys even when nothing was picked, and tells nobody.
    void OkWritesBothKeys() {
        // CheckDefaults is left out this time, so the keys found afterwards come from OK. The
        // update choice is then stored as false, although the Defaults button picks automatic
        // updating.
        FSettings->InitEmpty();
        TSettingForm form;
        Click(form, "ButtonOK");
        QVERIFY(FSettings->KeyExists("AutoUpdateApp"));
        QVERIFY(FSettings->KeyExists("AppLanguage"));
        QCOMPARE(FSettings->GetBoolean("AutoUpdateApp"), false);
        QCOMPARE(FSettings->GetString("AppLanguage"), std::string());
        QVERIFY(FListener.Seen.empty());
    }

    // Defaults shows the defaults and stores nothing; Cancel, Escape and the title bar
    // store nothing either.
    void DefaultsThenOkOrCancel_data() {
        // Either the object name of a button, or one of the words "Escape" and "close", which the
        // test turns into a key press and a call of close().
        QTest::addColumn<QString>("Closing");
        QTest::addColumn<bool>("StoredUpdate");
        QTest::addColumn<QString>("StoredLanguage");
        QTest::newRow("OK") << "ButtonOK" << true << "";
        QTest::newRow("Cancel") << "ButtonCancel" << false << "de";
        QTest::newRow("Escape") << "Escape" << false << "de";
        QTest::newRow("title bar") << "close" << false << "de";
    }
    void DefaultsThenOkOrCancel() {
        QFETCH(QString, Closing);
        QFETCH(bool, StoredUpdate);
        QFETCH(QString, StoredLanguage);
        // Both start values differ from the defaults, which are automatic updating and the empty
        // code, so a store at the wrong moment would show.
        FSettings->SetBoolean("AutoUpdateApp", false, true);
        FSettings->SetString("AppLanguage", "de", true);
        FListener.Seen.clear();
        TSettingForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        Click(form, "ButtonDefaults");
        QVERIFY(form.isVisible());
        QCOMPARE(Combo(form, "ComboAutoUpdateApp")->currentText(), QString("Automatically update"));
        QCOMPARE(Combo(form, "ComboLanguage")->currentText(), QString("<Default>"));
        QCOMPARE(FSettings->GetBoolean("AutoUpdateApp"), false);
        QCOMPARE(FSettings->GetString("AppLanguage"), std::string("de"));

        // In the last branch the temporary from toLatin1 lives until the whole call ends, so the
        // char pointer stays valid inside Click.
        if (Closing == "Escape")
            QTest::keyClick(&form, Qt::Key_Escape);
        else if (Closing == "close")
            form.close();
        else
            Click(form, Closing.toLatin1().constData());
        QVERIFY(!form.isVisible());
        QCOMPARE(FSettings->GetBoolean("AutoUpdateApp"), StoredUpdate);
        QCOMPARE(QString::fromStdString(FSettings->GetString("AppLanguage")), StoredLanguage);
        // Closing with OK turns "de" into the empty code, which is one change; the other rows keep
        // "de" and expect no call.
        QCOMPARE(int(FListener.Seen.size()), StoredLanguage == "de" ? 0 : 1);
    }

    // Shown in the current language; the system's language is picked by its translated
    // name and stored as the empty code.
    void ShownInTheCurrentLanguage() {
        // The dialog's texts follow AppTranslation while the selected entry follows AppLanguage,
        // so both are set. In the tests above the dialog stays English even with "de" stored.
        QVERIFY(AppTranslation().SelectLanguage("de"));
        FSettings->SetString("AppLanguage", "de", true);
        FListener.Seen.clear();
        TSettingForm form;
        QCOMPARE(form.windowTitle(), QString("Einstellungen"));
        QCOMPARE(form.findChild<QGroupBox*>("GroupBox1")->title(),
                 QString("Allgemeine Einstellungen"));
        QCOMPARE(Combo(form, "ComboLanguage")->currentText(), QString("Deutsch"));
        QCOMPARE(Combo(form, "ComboLanguage")->itemText(0), QString("<Standard>"));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        test::SaveScreenshot(form, "SettingForm-de");
        Combo(form, "ComboLanguage")->setCurrentIndex(0);
        Click(form, "ButtonOK");
        QCOMPARE(FSettings->GetString("AppLanguage"), std::string());
        QCOMPARE(FListener.Seen, std::vector<std::string>{""});
    }

    // Without the program's settings the dialog still opens and closes.
    void WithoutSettings() {
        // init has set both pointers, so they are taken away before the form is built. With no
        // manager the language box has no entries, and OK must still accept.
        SetAppSettings(nullptr);
        SetAppLanguageManager(nullptr);
        TSettingForm form;
        QCOMPARE(Combo(form, "ComboLanguage")->count(), 0);
        Click(form, "ButtonOK");
        QCOMPARE(form.result(), int(QDialog::Accepted));
    }

  private:
    std::unique_ptr<TPuSettings> FSettings;
    std::unique_ptr<TLanguageManager> FLanguages;
    // The settings are given a pointer to this in AddListener. It lasts as long as the test
    // object, while cleanup frees the settings after each test, so it outlives them.
    TLanguageListener FListener;
};

QTEST_MAIN(SettingFormTest)
#include "SettingForm_qtest.moc"
