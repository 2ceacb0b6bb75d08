#include "device/DeviceStorage.h"

#include "device/activesync/ActiveSyncVersionInfo.h"
#include "device/activesync/Rapi.h"
#include "device/activesync/RapiCopy.h"
#include "device/activesync/RapiFiles.h"
#include "foundation/FileUtils.h"

namespace pelto {
namespace {

class TRapiSession : public TDeviceSession {
  public:
    bool Ok() const { return FScope.Ok(); }

  private:
    TRapiConnectScope FScope{true, 1000};
};

// The device on ActiveSync, through the Remote API.
class TActiveSyncStorage : public TDeviceStorage {
  public:
    std::unique_ptr<TDeviceSession> OpenSession() override {
        auto session = std::make_unique<TRapiSession>();
        if (!session->Ok())
            return nullptr;
        return session;
    }

    std::string PathOf(std::string_view Relative) override { return ActiveSyncPath(Relative); }

    bool Exists(std::string_view Relative) override { return RapiFileExists(Relative, false); }

    std::vector<std::string> List(std::string_view Folder, const std::string& Mask) override {
        return RapiListFiles(Folder, Mask, false);
    }

    bool MakeFolder(std::string_view Folder) override {
        return RapiPathExists(Folder, false) || RapiForceDirectories(Folder, false);
    }

    bool Delete(const std::string& Entry) override { return RapiDeleteFile(Entry, false); }

    TStatus CopyFrom(const std::string& Source, std::string_view Destination,
                     const TOnProgressEvent& ProgressEvent,
                     const TTerminatedQueryEvent& TerminatedQuery) override {
        const std::string destination(Destination);
        TStatus ok = CopyFileWithProgressViaActiveSync(Source, destination, false, ProgressEvent,
                                                       TerminatedQuery);
        // A copy that fails leaves what it wrote: a truncated file must not stay on the
        // device under its final name. (A source that cannot be read touches nothing.)
        // The copy's failure is what the caller hears; a file the device will not delete
        // either adds nothing to it.
        if (!ok && FileExists(Source))
            (void)RapiDeleteFile(destination, false);
        return ok;
    }

    // The Remote API copy has no quiet form.
    TStatus CopyFromPlain(const std::string& Source, std::string_view Destination) override {
        return CopyFrom(Source, Destination, {}, {});
    }

    // The Remote API tells no free space: the plan is not even made.
    TStatus Fits(std::string_view, const std::function<std::vector<TDeviceWrite>()>&) override {
        return {};
    }

    bool ReadExecutableVersion(double& Version, TPeltoType& Kind) override {
        return ReadDeviceVersionInfo(Version, Kind);
    }

    int64_t TotalSize() override { return 0; }
};

} // namespace

std::unique_ptr<TDeviceStorage> OpenActiveSyncStorage() {
    return std::make_unique<TActiveSyncStorage>();
}

} // namespace pelto
