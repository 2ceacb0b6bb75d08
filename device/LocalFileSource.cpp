/*
 * Serves reads at any offset from one local file, opened on construction; IsOpen() tells whether
 * that worked.
 */
#include "device/LocalFileSource.h"

namespace pelto {

TLocalFileSource::TLocalFileSource(const std::string& FileName) {
    FFile.Open(FileName);
}

TLocalFileSource::~TLocalFileSource() = default;

bool TLocalFileSource::ReadAt(uint64_t Offset, void* Buffer, size_t Length) {
    return FFile.ReadAt(Offset, Buffer, Length);
}

} // namespace pelto
