#pragma once

#include "foundation/PeltoTypes.h"
#include "foundation/Result.h"
#include "foundation/TransferEvents.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pelto {

// A session with the device for the calls of this thread while it lives.
class TDeviceSession {
  public:
    virtual ~TDeviceSession() = default;
};

// One file that an update is about to write: a local Source to the device-relative Target,
// with the device entries Released deleted once it is in place.
struct TDeviceWrite {
    std::string Source;
    std::string Target;
    std::vector<std::string> Released;
};

// What the updates and checks do on a device, the same for a drive folder and a device on
// the Remote API. Relative paths are device-relative (DeviceNames.h); entries are what
// List and PathOf give: local paths on a drive, device paths on the Remote API. On the
// Remote API every call but OpenSession runs inside a session this thread holds. An object
// serves one thread at a time.
class TDeviceStorage {
  public:
    virtual ~TDeviceStorage() = default;

    // A session of its own, nested in one the caller may hold; null when the device does
    // not answer. A drive needs none.
    virtual std::unique_ptr<TDeviceSession> OpenSession() = 0;
    // The entry of a relative path. On a drive, throws (with a log line) when a component
    // below the root is a symbolic link.
    virtual std::string PathOf(std::string_view Relative) = 0;
    // Whether the file is there.
    [[nodiscard]] virtual bool Exists(std::string_view Relative) = 0;
    // The entries of Folder whose names match Mask, sub-folders included; empty when the
    // folder is missing.
    virtual std::vector<std::string> List(std::string_view Folder, const std::string& Mask) = 0;
    // Makes the folder with its parents when it is missing; true when it is there. A drive
    // whose root is gone gets nothing.
    [[nodiscard]] virtual bool MakeFolder(std::string_view Folder) = 0;
    // Deletes a file; on a drive only a file itself, never a link.
    [[nodiscard]] virtual bool Delete(const std::string& Entry) = 0;
    // Copies a local file to Destination block by block, with progress on the user-interface
    // thread and TerminatedQuery asked between blocks (either may be unassigned). A copy
    // that fails leaves nothing under Destination; on a drive the file appears under its
    // name only when complete. A failure says why: Cancelled when stopped, DeviceFull when
    // the device had no room, DeviceGone when it no longer answers, DeviceWrite for its other
    // refusals, LocalFile for the source.
    virtual TStatus CopyFrom(const std::string& Source, std::string_view Destination,
                             const TOnProgressEvent& ProgressEvent,
                             const TTerminatedQueryEvent& TerminatedQuery) = 0;
    // The same in one go without reports, where the storage can (a drive).
    virtual TStatus CopyFromPlain(const std::string& Source, std::string_view Destination) = 0;
    // Whether the writes, in their order, fit the space of the volume that holds Folder
    // (DeviceFull when not); Plan is asked only by a storage that can tell (a drive, not the
    // Remote API).
    virtual TStatus Fits(std::string_view Folder,
                         const std::function<std::vector<TDeviceWrite>()>& Plan) = 0;
    // Kind and version from the device executable's version resource.
    [[nodiscard]] virtual bool ReadExecutableVersion(double& Version, TPeltoType& Kind) = 0;
    // Bytes of the volume; -1 when unreadable; 0 where the storage cannot tell.
    virtual int64_t TotalSize() = 0;
};

// The two kinds: a drive root or letter (empty for one that only deletes entries), and
// the device on ActiveSync.
std::unique_ptr<TDeviceStorage> OpenDriveStorage(const std::string& Drive);
std::unique_ptr<TDeviceStorage> OpenActiveSyncStorage();

// The storage of a device's DriveLetter: a drive root, or "0" for the device on ActiveSync.
std::unique_ptr<TDeviceStorage> OpenDeviceStorage(const std::string& Drive);
// The storage that a listed entry belongs to, for deleting it.
std::unique_ptr<TDeviceStorage> DeviceStorageOfEntry(std::string_view Entry);

} // namespace pelto
