#include "foundation/platform/DurableFile.h"

#include "foundation/platform/NativeFile.h"

namespace pelto::platform {

bool FlushFileToMedium(const std::string& FileName) {
    if (NamesDevice(FileName))
        return false;
    // A link is not followed, as on Linux: only the file itself is pushed.
    TNativeHandle file(CreateFileW(WidePath(FileName).c_str(), GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.Valid() || GetFileType(file.Get()) != FILE_TYPE_DISK)
        return false;
    const bool flushed = FlushFileBuffers(file.Get()) != 0;
    return file.Close() && flushed;
}

bool ReplaceFileDurably(const std::string& Temporary, const std::string& Final) {
    // The write-through flag returns only once the new entry is on the medium, which is what
    // the folder's sync does on Linux.
    return MoveFileExW(WidePath(Temporary).c_str(), WidePath(Final).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

} // namespace pelto::platform
