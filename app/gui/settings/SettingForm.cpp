#include "app/gui/settings/SettingForm.h"

#include "app/gui/settings/LoginStart.h"
#include "app/gui/widgets/QtText.h"
#include "app/gui/widgets/TextFit.h"
#include "foundation/AsciiCase.h"
#include "foundation/Translate.h"
#include "settings/LanguageManager.h"
#include "settings/PuSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <utility>

namespace pelto::gui {
namespace {

constexpr int ClientWidth = 391;
constexpr int ClientHeight = 204;
constexpr int LowerPanelHeight = 47;
constexpr int ButtonWidth = 92;
constexpr int ButtonHeight = 25;
constexpr int ButtonMargin = 12;
constexpr int GroupMargin = 8;

// Returns the widget in its own type, so a call can be chained or assigned without a cast.
template <typename T> T* Place(T* Widget, const char* Name, int X, int Y) {
    Widget->setObjectName(Name);
    Widget->move(X, Y);
    return Widget;
}

QPushButton* AddButton(QWidget* Panel, const std::string& Text, const char* Name, int X) {
    auto* button =
        Place(new QPushButton(Qs(Text), Panel), Name, X, (LowerPanelHeight - ButtonHeight) / 2);
    button->resize(ButtonWidth, ButtonHeight);
    return button;
}

} // namespace

TSettingForm::TSettingForm(QWidget* Parent) : QDialog(Parent) {
    setWindowTitle(Qs(Tr("Settings")));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(ClientWidth, ClientHeight);

    auto* group = Place(new QGroupBox(Qs(Tr("General Settings")), this), "GroupBox1", GroupMargin,
                        GroupMargin);
    group->resize(ClientWidth - 2 * GroupMargin, ClientHeight - LowerPanelHeight - GroupMargin);
    QLabel* language = Place(new QLabel(Qs(Tr("Language")), group), "Label1", 21, 34);
    language->adjustSize();
    FComboLanguage = Place(new QComboBox(group), "ComboLanguage", 20, 50);
    FComboLanguage->resize(197, 22);
    QLabel* autoUpdate =
        Place(new QLabel(Qs(Tr("When a new Pelto Updater is available")), group), "Label2", 21, 83);
    autoUpdate->adjustSize();
    FComboAutoUpdateApp = Place(new QComboBox(group), "ComboAutoUpdateApp", 20, 98);
    FComboAutoUpdateApp->resize(197, 22);
    // Each choice is read out by its own label, not by the group around them.
    for (auto [label, combo] :
         {std::pair{language, FComboLanguage}, std::pair{autoUpdate, FComboAutoUpdateApp}}) {
        label->setBuddy(combo);
        combo->setAccessibleName(label->text());
    }
    FCheckLoginStart = Place(new QCheckBox(Qs(Tr("Start Pelto Updater at login")), group),
                             "CheckLoginStart", 20, 126);
    FCheckLoginStart->adjustSize();
    FCheckLoginStart->setChecked(StartsAtLogin());

    auto* panel = Place(new QWidget(this), "PanelLower", 0, ClientHeight - LowerPanelHeight);
    panel->resize(ClientWidth, LowerPanelHeight);
    const int cancelX = ClientWidth - ButtonMargin - ButtonWidth;
    QPushButton* defaults = AddButton(panel, Tr("Defaults"), "ButtonDefaults", ButtonMargin);
    QPushButton* ok = AddButton(panel, Tr("OK"), "ButtonOK", cancelX - 8 - ButtonWidth);
    QPushButton* cancel = AddButton(panel, Tr("Cancel"), "ButtonCancel", cancelX);
    ok->setDefault(true);
    connect(defaults, &QPushButton::clicked, this, &TSettingForm::ButtonDefaultsClick);
    connect(ok, &QPushButton::clicked, this, &TSettingForm::ButtonOKClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Texts of one kind share one size, however long one of them is in a language.
    FitAsGroup("Labels", {language, autoUpdate});
    FitAsGroup("Choices", {FComboLanguage, FComboAutoUpdateApp});
    FitAsGroup("Buttons", {defaults, ok, cancel});
    if (const TPuSettings* settings = AppSettings())
        ShowSettings(*settings);
    FComboLanguage->setFocus(Qt::OtherFocusReason);
    FitTexts(this);
}

void TSettingForm::ShowSettings(const TPuSettings& Settings) {
    FComboAutoUpdateApp->clear();
    FComboAutoUpdateApp->addItem(Qs(Tr("Ask before update")));
    FComboAutoUpdateApp->addItem(Qs(Tr("Automatically update")));
    FComboAutoUpdateApp->setCurrentIndex(Settings.GetBoolean(SettingAutoUpdateApp) ? 1 : 0);

    FComboLanguage->clear();
    const TLanguageManager* languages = AppLanguageManager();
    if (!languages)
        return;
    const std::string stored = Settings.GetString(SettingAppLanguage);
    int selected = -1;
    for (const std::string& code : languages->Codes) {
        if (selected < 0 && SameTextAscii(code, stored))
            selected = FComboLanguage->count();
        FComboLanguage->addItem(Qs(languages->NativeName(code)));
    }
    FComboLanguage->setCurrentIndex(selected);
}

void TSettingForm::ButtonOKClick() {
    TPuSettings* settings = AppSettings();
    const TLanguageManager* languages = AppLanguageManager();
    if (settings) {
        // Without a chosen language (the stored one has no catalogue any more) the stored
        // code stays as it is.
        const std::string language =
            FComboLanguage->currentIndex() >= 0 && languages
                ? languages->Code(FComboLanguage->currentText().toStdString())
                : settings->GetString(SettingAppLanguage);
        settings->BeginUpdate();
        try {
            settings->SetBoolean(SettingAutoUpdateApp, FComboAutoUpdateApp->currentIndex() == 1,
                                 true);
            settings->SetString(SettingAppLanguage, language, true);
        } catch (...) {
            settings->EndUpdate();
            throw;
        }
        settings->EndUpdate();
    }
    if (FCheckLoginStart->isChecked() != StartsAtLogin())
        SetStartsAtLogin(FCheckLoginStart->isChecked());
    accept();
}

void TSettingForm::ButtonDefaultsClick() {
    // A local object supplies the defaults; the program's settings stay untouched until OK, so
    // Cancel still drops them.
    TPuSettings defaults;
    defaults.InitEmpty();
    defaults.CheckDefaults();
    ShowSettings(defaults);
    FitTexts(this);
}

} // namespace pelto::gui
