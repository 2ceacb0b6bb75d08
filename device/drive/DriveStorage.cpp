#include "device/DeviceStorage.h"

#include "device/DeviceContent.h"
#include "device/DeviceNames.h"
#include "device/VersionInfo.h"
#include "device/drive/CopyFileWithProgress.h"
#include "device/drive/DeviceFileWriter.h"
#include "device/drive/DeviceSpace.h"
#include "foundation/FileUtils.h"
#include "foundation/Utf8Path.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace pelto {
namespace {

// A device as a drive folder. Writes go through the safe writer (a temporary name, then
// the rename); folders are made only while the drive's root exists, so that a medium
// pulled out never leaves them on the desktop's own disk.
class TDriveStorage : public TDeviceStorage {
  public:
    explicit TDriveStorage(std::string Drive) : FDrive(std::move(Drive)) {}

    std::unique_ptr<TDeviceSession> OpenSession() override {
        return std::make_unique<TDeviceSession>();
    }

    std::string PathOf(std::string_view Relative) override {
        return DeviceFilePath(FDrive, Relative);
    }

    bool Exists(std::string_view Relative) override { return FileExists(PathOf(Relative)); }

    std::vector<std::string> List(std::string_view Folder, const std::string& Mask) override {
        return ListFiles(PathOf(Folder), Mask);
    }

    bool MakeFolder(std::string_view Folder) override {
        const std::string folder = PathOf(Folder);
        return DirectoryExists(folder) || (DriveRootExists(FDrive) && ForceDirectories(folder));
    }

    bool Delete(const std::string& Entry) override {
        std::error_code error;
        return IsPlainFile(Entry) && fs::remove(PathFromUtf8(Entry), error) && !error;
    }

    TStatus CopyFrom(const std::string& Source, std::string_view Destination,
                     const TOnProgressEvent& ProgressEvent,
                     const TTerminatedQueryEvent& TerminatedQuery) override {
        return WriteDeviceFile(PathOf(Destination), [&](const std::string& Temporary) {
            return CopyFileWithProgress(Source, Temporary, ProgressEvent, TerminatedQuery);
        });
    }

    // Into the temporary file that the writer made and holds.
    TStatus CopyFromPlain(const std::string& Source, std::string_view Destination) override {
        return WriteDeviceFile(PathOf(Destination), [&](const std::string& Temporary) {
            return CopyFileInto(Source, Temporary, platform::TFileAccess::TruncateNoLink);
        });
    }

    TStatus Fits(std::string_view Folder,
                 const std::function<std::vector<TDeviceWrite>()>& Plan) override {
        RemoveLeftovers();
        std::vector<TPlannedWrite> writes;
        for (const TDeviceWrite& write : Plan()) {
            int64_t released = 0;
            for (const std::string& entry : write.Released)
                released += PlainFileSize(entry);
            writes.push_back({FileSizeOf(write.Source), PlainFileSize(PathOf(write.Target)),
                              released, write.Target});
        }
        const std::string folder = PathOf(Folder);
        return WritesFit(DirectoryExists(folder) ? folder : PathOf(""), writes);
    }

    bool ReadExecutableVersion(double& Version, TPeltoType& Kind) override {
        return ReadFileVersionInfo(PathOf(ExecutablePath), Version, Kind);
    }

    int64_t TotalSize() override {
        std::error_code error;
        const fs::space_info space = fs::space(PathFromUtf8(DrivePath("", FDrive)), error);
        if (error || space.capacity == static_cast<std::uintmax_t>(-1))
            return -1;
        return static_cast<int64_t>(space.capacity);
    }

  private:
    // What a pulled card or a killed program left of earlier writes takes the space that
    // the writes need, and a later write removes it anyway: it goes before the space is
    // counted, in every folder the updates write, so that its size counts as free.
    void RemoveLeftovers() {
        for (const std::string_view folder :
             {std::string_view(), SoftwareFolder, AirspaceFolder, MapsFolder, RadarFolder}) {
            try {
                RemovePartialFiles(PathOf(folder));
            } catch (const std::exception&) {
                // A linked folder (PathOf said so in the log): no write goes there either.
            }
        }
    }

    std::string FDrive;
};

} // namespace

std::unique_ptr<TDeviceStorage> OpenDriveStorage(const std::string& Drive) {
    return std::make_unique<TDriveStorage>(Drive);
}

} // namespace pelto
