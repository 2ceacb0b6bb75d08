#pragma once

#include "update/selfupdate/PackageInstaller.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace pelto {

// The program's own update: the package manager installs the newer package from the
// vendor's repository, which the program's package configured. Nothing is downloaded or
// started by the program itself, and it never ends itself for it.
//
// Needs a dispatcher (foundation/Dispatcher.h): progress and the end are blocking
// hand-overs to the user-interface thread.
class TAppSelfUpdate {
  public:
    explicit TAppSelfUpdate(std::unique_ptr<IPackageInstaller> Installer = MakePackageInstaller());
    // On the user-interface thread: cancels a running install and waits for it; its end is
    // not reported.
    ~TAppSelfUpdate();
    TAppSelfUpdate(const TAppSelfUpdate&) = delete;
    TAppSelfUpdate& operator=(const TAppSelfUpdate&) = delete;

    // Whether the program can install a newer version of itself: the vendor's repository is
    // configured and the package manager answers. Otherwise Reason says why.
    [[nodiscard]] bool CanInstall(std::string& Reason);
    // Starts installing the newer package on a thread of its own; false when one runs.
    // Interactive: the user asked for it (see IPackageInstaller::InstallNewest).
    [[nodiscard]] bool Start(const std::string& Version, bool Interactive);
    bool Running() const { return FRunning.load(); }

    // On the user-interface thread. PercentDone -1: not known.
    std::function<void(int PercentDone, const std::string& Status)> OnProgress;
    // On the user-interface thread. Replaced: the running program's file was replaced by
    // the new one, so a restart runs the new version. Error: why it failed.
    std::function<void(bool Success, bool Replaced, const std::string& Error)> OnFinished;

  private:
    void Install(const std::string& Version, bool Interactive);

    std::unique_ptr<IPackageInstaller> FInstaller;
    std::atomic<bool> FRunning{false};
    std::atomic<bool> FLeaving{false};
    std::thread FThread;
};

// The vendor's repository's source file (PELTO_APT_SOURCES overrides it for tests).
std::string RepositorySourcesFile();

// What a user does to get Version by hand, for the log and the window.
std::string ManualUpdateAdvice(const std::string& Version);

} // namespace pelto
