#pragma once

#include <string>

namespace pelto::presenter {

// What the windows say of the program's own update: the drawer's "Update ready" button, its
// tooltip, and the advice shown where the program cannot install the new version itself.

// Whether a newer version that was found is installed without asking: the user chose so,
// and this start is not the one right after an install.
bool InstallsAppUpdateUnasked(bool AutoUpdateApp, bool PostInstall);

std::string AppUpdateButtonText();
// The tooltip while the package manager works; PercentDone below 0 while it has said none.
std::string AppUpdateInstallingText(int PercentDone);
// The tooltip after the package manager failed, with its reason as it gave it.
std::string AppUpdateFailedText(const std::string& Error);
// The tooltip of a version the user is to install with the package manager's command.
std::string AppUpdateAdviceText(const std::string& Version);

// The texts of the dialog that tells how to install Version by hand. Problem is empty when
// there is none to tell; Command is never translated.
struct TManualUpdateTexts {
    std::string Title;
    std::string Available;
    std::string Problem;
    std::string How;
    std::string Command;

    bool operator==(const TManualUpdateTexts&) const = default;
};
TManualUpdateTexts ManualUpdateTexts(const std::string& Version, const std::string& Problem);

} // namespace pelto::presenter
