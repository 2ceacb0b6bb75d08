#include "device/drive/DeviceSpace.h"

#include "device/platform/VolumeSpace.h"
#include "foundation/FileUtils.h"
#include "foundation/Format.h"
#include "foundation/Log.h"

#include <algorithm>

namespace pelto {
namespace {

// What a file of Size takes on a volume of whole blocks.
int64_t Allocated(int64_t Size, int64_t BlockSize) {
    if (Size <= 0 || BlockSize <= 0)
        return std::max<int64_t>(Size, 0);
    return (Size + BlockSize - 1) / BlockSize * BlockSize;
}

} // namespace

TStatus WritesFit(const std::string& Folder, const std::vector<TPlannedWrite>& Writes) {
    const auto full = [](const std::string& Text) {
        WriteLog(Text);
        return Fail(EFailure::DeviceFull, Text);
    };
    const std::optional<platform::TVolumeSpace> space = platform::QueryVolumeSpace(Folder);
    if (!space)
        return {};
    for (const TPlannedWrite& write : Writes) {
        if (space->MaxFileSize > 0 && write.Size > space->MaxFileSize)
            return full(Format("%s is too large for %s: %d bytes, and a %s file system holds "
                               "files of at most %d bytes",
                               write.Name, Folder, write.Size, space->Kind, space->MaxFileSize));
    }
    if (!space->Free)
        return {};
    const int64_t block = space->BlockSize;
    int64_t used = 0;
    int64_t needed = 0;
    for (const TPlannedWrite& write : Writes) {
        needed = std::max(needed, used + Allocated(write.Size, block));
        used += Allocated(write.Size, block) - Allocated(write.Replaced, block) -
                Allocated(write.Released, block);
    }
    if (needed <= *space->Free)
        return {};
    return full(Format("Not enough space on %s: %d bytes needed, %d bytes free", Folder, needed,
                       *space->Free));
}

int64_t PlainFileSize(const std::string& FileName) {
    return IsPlainFile(FileName) ? FileSizeOf(FileName) : 0;
}

} // namespace pelto
