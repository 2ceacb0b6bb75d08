#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace pelto {
class TPuSettings;
}

namespace pelto::gui {

// The settings dialog: the language of the user interface, what happens when a new
// version of the program is ready, and whether the program starts at login (the user's
// autostart entry, written on OK). Reads and, on OK, writes the program's settings
// (AppSettings) in one update bracket, so that a new language reaches its listeners at
// once; keeps no state of its own. Shown in the current language; user-interface thread.
class TSettingForm : public QDialog {
    Q_OBJECT

  public:
    explicit TSettingForm(QWidget* Parent = nullptr);

    // Fills both lists from Settings.
    void ShowSettings(const TPuSettings& Settings);

  private:
    void ButtonOKClick();
    void ButtonDefaultsClick();

    QComboBox* FComboLanguage = nullptr;
    QComboBox* FComboAutoUpdateApp = nullptr;
    QCheckBox* FCheckLoginStart = nullptr;
};

} // namespace pelto::gui
