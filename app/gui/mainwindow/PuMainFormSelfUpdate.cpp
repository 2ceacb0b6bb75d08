// The program's own update: the package manager installs the newer version from the
// vendor's repository, and the program restarts into it once its file was replaced. Where
// it cannot, the user is told of the version and of the command that installs it.
#include "app/gui/mainwindow/ManualUpdateForm.h"
#include "app/gui/mainwindow/PuMainForm.h"
#include "app/gui/mainwindow/TrayPresence.h"
#include "app/gui/widgets/QtText.h"
#include "app/presenter/AppUpdateOffer.h"
#include "app/presenter/TrayTexts.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "settings/PuSettings.h"

#include <QCoreApplication>
#include <QPushButton>

namespace pelto::gui {
void TPuMainForm::AppUpdateReady(TObject*) {
    if (presenter::InstallsAppUpdateUnasked(FSettings->GetBoolean(SettingAutoUpdateApp),
                                            FPostInstall)) {
        InstallAppUpdate(false);
        return;
    }
    OfferAppUpdate(QString());
}

void TPuMainForm::OfferAppUpdate(const QString& ToolTip) {
    ButtonAppUpdate->setToolTip(ToolTip);
    ButtonAppUpdate->show();
    RefreshView();
    if (FTray->Visible()) {
        const std::string version = FConThrd ? FConThrd->AvailableAppVersion() : std::string();
        ShowUpdatesBalloon(presenter::AppUpdateBalloon(version));
    }
}

void TPuMainForm::ShowManualUpdate(const std::string& Version, const std::string& Problem) {
    if (FManualUpdate) {
        FManualUpdate->raise();
        FManualUpdate->activateWindow();
        return;
    }
    FManualUpdate = new TManualUpdateForm(Version, Problem, this);
    FManualUpdate->setAttribute(Qt::WA_DeleteOnClose);
    FManualUpdate->open();
}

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
        WriteLog(Format("PU version (%s) not installed: %s. %s", version, reason,
                        ManualUpdateAdvice(version)));
        const QString advice = Qs(presenter::AppUpdateAdviceText(version));
        // Asked for: the answer is the advice itself. Found by the program: it is announced
        // as a newer version the user is to install.
        if (Interactive) {
            ButtonAppUpdate->setToolTip(advice);
            ShowManualUpdate(version, {});
        } else {
            OfferAppUpdate(advice);
        }
        return;
    }
    FAppUpdateAsked = Interactive;
    ButtonAppUpdate->setEnabled(false);
    ButtonAppUpdate->setToolTip(Qs(presenter::AppUpdateInstallingText(-1)));
    // Refused only while an installation runs, which was ruled out above.
    (void)FSelfUpdate->Start(version, Interactive);
}

void TPuMainForm::AppUpdateProgress(int PercentDone) {
    if (PercentDone >= 0)
        ButtonAppUpdate->setToolTip(Qs(presenter::AppUpdateInstallingText(PercentDone)));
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
    const QString failure = Qs(presenter::AppUpdateFailedText(Error));
    if (!FAppUpdateAsked) {
        // The install the program tried by itself failed: the newer version still waits.
        OfferAppUpdate(failure);
        return;
    }
    ButtonAppUpdate->setToolTip(failure);
    ButtonAppUpdate->show();
    RefreshView();
    ShowManualUpdate(FConThrd ? FConThrd->AvailableAppVersion() : std::string(), Error);
}

} // namespace pelto::gui
