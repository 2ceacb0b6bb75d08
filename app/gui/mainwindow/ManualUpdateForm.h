#pragma once

#include <QDialog>

#include <string>

namespace pelto::gui {

// A newer Pelto Updater that this program cannot install by itself (no package manager to
// ask, no vendor's repository, or an install that failed): which version, and the command
// that installs it, as text to select and copy. In the user's language, the command
// excepted. User-interface thread.
class TManualUpdateForm : public QDialog {
    Q_OBJECT

  public:
    // Problem: why an install that was asked for failed; empty when none was tried.
    TManualUpdateForm(const std::string& Version, const std::string& Problem,
                      QWidget* Parent = nullptr);
};

} // namespace pelto::gui
