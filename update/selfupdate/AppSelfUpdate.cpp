/*
 * Runs the program's own update on a worker thread and reports back on the user-interface thread.
 * Start claims FRunning and launches Install, which blocks in the package installer, then polls
 * for the replaced executable and hands the result to OnFinished. FRunning admits one install at a
 * time, while FLeaving silences callbacks once destruction begins.
 */
#include "update/selfupdate/AppSelfUpdate.h"

#include "foundation/Dispatcher.h"
#include "foundation/FileUtils.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "net/platform/PackageRepository.h"
#include "update/platform/OwnExecutable.h"

#include <chrono>
#include <cstdlib>

namespace pelto {
namespace {

// How long the end of an install waits for the package manager's new file to show.
constexpr auto ReplacedWait = std::chrono::seconds(3);

bool WaitOwnExecutableReplaced() {
    // The steady clock keeps the deadline unaffected by changes to the system time. With a 50 ms
    // pause, 3 seconds allow roughly 60 checks.
    const auto until = std::chrono::steady_clock::now() + ReplacedWait;
    while (!platform::GetOwnExecutable().Replaced) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

} // namespace

std::string RepositorySourcesFile() {
    const char* file = std::getenv("PELTO_APT_SOURCES");
    // A variable that is set but empty counts as unset.
    return file && *file ? file : platform::RepositorySourcesFile;
}

std::string ManualUpdateAdvice(const std::string& Version) {
    return Format("Pelto Updater %s is available; to install it: %s", Version,
                  platform::InstallCommand);
}

TAppSelfUpdate::TAppSelfUpdate(std::unique_ptr<IPackageInstaller> Installer)
    : FInstaller(std::move(Installer)) {}

TAppSelfUpdate::~TAppSelfUpdate() {
    // Set before the hand-overs are pumped below, so callbacks already queued find it and do
    // nothing.
    FLeaving = true;
    if (!FThread.joinable())
        return;
    FInstaller->Cancel();
    // The thread may wait on a hand-over to this thread.
    while (FRunning)
        CheckSynchronize(50);
    FThread.join();
}

bool TAppSelfUpdate::CanInstall(std::string& Reason) {
    // No file to look for where the system has no package repository of ours.
    const std::string sources = RepositorySourcesFile();
    if (!sources.empty() && !FileExists(sources)) {
        Reason = "the vendor's package repository is not configured (no " + sources + ")";
        return false;
    }
    return FInstaller->Available(Reason);
}

bool TAppSelfUpdate::Start(const std::string& Version, bool Interactive) {
    if (FRunning.exchange(true))
        return false;
    // A finished install leaves its thread joinable, and assigning over a joinable std::thread
    // terminates the program.
    if (FThread.joinable())
        FThread.join();
    WriteLog(Format("Installing PU version (%s) through PackageKit", Version));
    FThread = std::thread([this, Version, Interactive] { Install(Version, Interactive); });
    return true;
}

void TAppSelfUpdate::Install(const std::string& Version, bool Interactive) {
    std::string error;
    const bool success = FInstaller->InstallNewest(
        platform::PackageName, Interactive,
        [this](int Percent, const std::string& Status) {
            if (!FLeaving)
                Synchronize([&] {
                    // Tested again because the destructor may have started while this hand-over
                    // was waiting.
                    if (OnProgress && !FLeaving)
                        OnProgress(Percent, Status);
                });
        },
        error);
    // A failed install skips the wait.
    const bool replaced = success && WaitOwnExecutableReplaced();
    if (success)
        WriteLog(Format("PU version (%s) installed by PackageKit%s", Version,
                        replaced ? "; restarting into it" : ""));
    else
        WriteLog(Format("PU version (%s) not installed: %s", Version, error));
    // FRunning is still true during OnFinished, so calling Start from that handler returns false.
    if (!FLeaving)
        Synchronize([&] {
            if (OnFinished && !FLeaving)
                OnFinished(success, replaced, error);
        });
    // Cleared last, as the destructor stops serving hand-overs once it reads false.
    FRunning = false;
}

} // namespace pelto
