#pragma once

#include <QDialog>
#include <QString>

namespace pelto::gui {

// The About dialog: version, build date, rights notice and the licence text. Never
// translated. Closes on Escape and on a click anywhere but the title artwork and the
// licence text. User-interface thread.
class TAboutForm : public QDialog {
    Q_OBJECT

  public:
    explicit TAboutForm(QWidget* Parent = nullptr);

  protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
};

// The text of "license_pu.txt" in Folder; empty when it cannot be read.
QString ReadLicenceText(const QString& Folder);

} // namespace pelto::gui
