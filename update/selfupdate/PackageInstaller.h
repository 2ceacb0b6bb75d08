#pragma once

#include <functional>
#include <memory>
#include <string>

namespace pelto {

// Installs the newest version of a package through the system's package manager (on Linux
// PackageKit on the system bus; polkit decides whether the user may).
class IPackageInstaller {
  public:
    // PercentDone 0 to 100, or -1 when the package manager cannot tell; Status is its word
    // for the current step.
    using TOnProgress = std::function<void(int PercentDone, const std::string& Status)>;

    virtual ~IPackageInstaller() = default;
    // Whether the package manager answers; otherwise Reason says why.
    [[nodiscard]] virtual bool Available(std::string& Reason) = 0;
    // Refreshes the package lists, then installs the newest version of Package from them.
    // Interactive: the user asked for it, so the desktop may ask for a password; otherwise
    // an install that needs one is refused. Blocks; OnProgress runs on the calling thread.
    // True once it is installed; false with the reason in Error, also when the lists hold
    // no newer version or Cancel was called.
    [[nodiscard]] virtual bool InstallNewest(const std::string& Package, bool Interactive,
                                             const TOnProgress& OnProgress, std::string& Error) = 0;
    // From any thread: asks a running InstallNewest to stop as soon as the package manager
    // allows.
    virtual void Cancel() = 0;
};

// The platform's package manager.
std::unique_ptr<IPackageInstaller> MakePackageInstaller();

} // namespace pelto
