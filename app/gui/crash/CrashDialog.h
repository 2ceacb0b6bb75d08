#pragma once

#include <QDialog>

#include <string>

class QPushButton;

namespace pelto::gui {

enum TCrashChoice { ccContinue, ccRestart, ccClose };

// Tells the user that an error escaped and asks how to go on. Closing it any other way
// than with its buttons (Escape, the title bar) is Continue. User-interface thread.
class TCrashDialog : public QDialog {
    Q_OBJECT

  public:
    // Message is shown as it is: the error's own words. Its type, a name of the code's, is
    // for the error log alone. Recorded: whether the error is in the error log.
    TCrashDialog(const QString& Message, bool Recorded, QWidget* Parent = nullptr);

    TCrashChoice Choice() const { return FChoice; }

  private:
    QPushButton* AddChoice(const std::string& Text, const char* Name, TCrashChoice Choice);

    TCrashChoice FChoice = ccContinue;
};

} // namespace pelto::gui
