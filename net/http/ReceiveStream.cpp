#include "net/http/ReceiveStream.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace pelto {

bool TMemoryStream::Write(const char* Data, size_t Len) {
    if (Len > FLimit - FData.size()) {
        FOverflowed = true;
        return false;
    }
    FData.append(Data, Len);
    return true;
}

TFileStream::~TFileStream() {
    Close();
}

bool TFileStream::Open(const std::string& FileName, TMode Mode) {
    Close();
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (Mode == fmCreate ? O_TRUNC : 0);
    FHandle = ::open(FileName.c_str(), flags, 0644);
    FPosition = 0;
    return FHandle >= 0;
}

bool TFileStream::Write(const char* Data, size_t Len) {
    while (Len > 0) {
        const ssize_t written = ::pwrite(FHandle, Data, Len, static_cast<off_t>(FPosition));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        Data += written;
        Len -= static_cast<size_t>(written);
        FPosition += written;
    }
    return true;
}

bool TFileStream::Seek(int64_t Position, bool Truncate) {
    if (FHandle < 0 || Position < 0)
        return false;
    if (Truncate && ::ftruncate(FHandle, static_cast<off_t>(Position)) != 0)
        return false;
    FPosition = Position;
    return true;
}

bool TFileStream::Close() noexcept {
    if (FHandle < 0)
        return true;
    const bool ok = ::close(FHandle) == 0;
    FHandle = -1;
    return ok;
}

} // namespace pelto
