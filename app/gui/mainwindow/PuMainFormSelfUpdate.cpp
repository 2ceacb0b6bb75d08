// The program's own update: the package manager installs the newer version from the
// vendor's repository, and the program restarts into it once its file was replaced.
#include "app/gui/mainwindow/PuMainForm.h"

#include "foundation/Format.h"
#include "foundation/Log.h"
#include "foundation/TrFormat.h"
#include "update/platform/PackageRepository.h"

#include <QCoreApplication>
#include <QPushButton>

namespace pelto::gui {
namespace {

QString Qs(const std::string& Text) {
    return QString::fromStdString(Text);
}

} // namespace

void TPuMainForm::InstallAppUpdate(bool Interactive) {
    const std::string version = FConThrd ? FConThrd->AvailableAppVersion() : std::string();
    if (version.empty())
        return;
    if (!FSelfUpdate) {
        FSelfUpdate = std::make_unique<TAppSelfUpdate>();
        FSelfUpdate->OnProgress = [this](int PercentDone, const std::string&) {
            AppUpdateProgress(PercentDone);
        };
        FSelfUpdate->OnFinished = [this](bool Success, bool Replaced, const std::string& Error) {
            AppUpdateFinished(Success, Replaced, Error);
        };
    }
    if (FSelfUpdate->Running())
        return;
    std::string reason;
    if (!FSelfUpdate->CanInstall(reason)) {
        // Nothing else happens: the user installs it as the advice says.
        WriteLog(Format("PU version (%s) not installed: %s. %s", version, reason,
                        ManualUpdateAdvice(version)));
        ButtonAppUpdate->setToolTip(Qs(TrFormat("Pelto Updater %s is available; to install it: %s",
                                                version, platform::InstallCommand)));
        ButtonAppUpdate->show();
        RefreshView();
        return;
    }
    ButtonAppUpdate->setEnabled(false);
    ButtonAppUpdate->setToolTip(Qs(Tr("Installing the new version...")));
    FSelfUpdate->Start(version, Interactive);
}

void TPuMainForm::AppUpdateProgress(int PercentDone) {
    if (PercentDone >= 0)
        ButtonAppUpdate->setToolTip(Qs(TrFormat("Installing the new version: %d%%", PercentDone)));
}

void TPuMainForm::AppUpdateFinished(bool Success, bool Replaced, const std::string& Error) {
    ButtonAppUpdate->setEnabled(true);
    if (Success && Replaced) {
        FDoUpdate = true;
        // Not quit(): that asks the window to close, which sends it to the tray. The
        // program body starts the new version once this one has let go of everything.
        QCoreApplication::exit(0);
        return;
    }
    if (Success) {
        // Installed, but not over this program's file (a build run from elsewhere).
        ButtonAppUpdate->hide();
        ButtonAppUpdate->setToolTip({});
        RefreshView();
        return;
    }
    ButtonAppUpdate->setToolTip(Qs(TrFormat("The new version was not installed: %s", Error)));
    ButtonAppUpdate->show();
    RefreshView();
}

} // namespace pelto::gui
