// Windows has no package manager that installs this program: until the program starts
// its own setup, a newer version is only reported, with how to get it.
#include "update/selfupdate/PackageInstaller.h"

namespace pelto {
namespace {

class TReportOnlyInstaller : public IPackageInstaller {
  public:
    bool Available(std::string& Reason) override {
        Reason = "this Windows build does not install its own updates yet";
        return false;
    }

    bool InstallNewest(const std::string&, bool, const TOnProgress&, std::string& Error) override {
        Available(Error);
        return false;
    }

    void Cancel() override {}
};

} // namespace

std::unique_ptr<IPackageInstaller> MakePackageInstaller() {
    return std::make_unique<TReportOnlyInstaller>();
}

} // namespace pelto
