/*
 * Takes body bytes into memory up to a limit, or into a file at a tracked offset.
 */
#include "net/http/ReceiveStream.h"

namespace pelto {

bool TMemoryStream::Write(const char* Data, size_t Len) {
    // Subtracting cannot wrap, because FData never grows past FLimit, whereas adding Len to the
    // size could. A refused block leaves nothing of itself behind.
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
    FPosition = 0;
    return FFile.Open(FileName, Mode == fmCreate ? platform::TFileAccess::Truncate
                                                 : platform::TFileAccess::Write);
}

bool TFileStream::Write(const char* Data, size_t Len) {
    const size_t written = FFile.WriteAt(Data, Len, FPosition);
    // A short write still advances past the bytes that landed.
    FPosition += static_cast<int64_t>(written);
    return written == Len;
}

bool TFileStream::Seek(int64_t Position, bool Truncate) {
    if (!FFile.IsOpen() || Position < 0)
        return false;
    if (Truncate && !FFile.Truncate(Position))
        return false;
    FPosition = Position;
    return true;
}

bool TFileStream::Close() noexcept {
    return FFile.Close();
}

} // namespace pelto
