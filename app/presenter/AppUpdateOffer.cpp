/*
 * Builds the translated texts about the program's own update and decides whether it is installed
 * unasked, each from its arguments alone.
 */
#include "app/presenter/AppUpdateOffer.h"

#include "foundation/TrFormat.h"
#include "foundation/Translate.h"
#include "net/platform/PackageRepository.h"

namespace pelto::presenter {

bool InstallsAppUpdateUnasked(bool AutoUpdateApp, bool PostInstall) {
    return AutoUpdateApp && !PostInstall;
}

std::string AppUpdateButtonText() {
    return Tr("Update ready");
}

std::string AppUpdateInstallingText(int PercentDone) {
    // 0 is already a figure and shows "0%"; -1 gives the text without one.
    if (PercentDone < 0)
        return Tr("Installing the new version...");
    return TrFormat("Installing the new version: %d%%", PercentDone);
}

std::string AppUpdateFailedText(const std::string& Error) {
    return TrFormat("The new version was not installed: %s", Error);
}

std::string AppUpdateAdviceText(const std::string& Version) {
    return TrFormat("Pelto Updater %s is available; to install it: %s", Version,
                    platform::InstallCommand);
}

TManualUpdateTexts ManualUpdateTexts(const std::string& Version, const std::string& Problem) {
    // The fields are filled by position and are all strings, so a swapped pair would still
    // compile: keep the order of TManualUpdateTexts. An empty Problem stays empty instead of
    // becoming a failure text without a reason.
    return {TrFormat("New %s available", Tr("Pelto Updater")),
            TrFormat("Pelto Updater %s is available.", Version),
            Problem.empty() ? std::string() : AppUpdateFailedText(Problem),
            Tr("To install it, run this command in a terminal:"), platform::InstallCommand};
}

} // namespace pelto::presenter
