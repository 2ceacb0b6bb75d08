#pragma once

#include "device/RandomAccessSource.h"
#include "foundation/platform/ReadOnlyFile.h"

#include <string>

namespace pelto {

// A local regular file read at any offset. Anything but a regular file (a folder, a FIFO,
// a device node) is refused at open, so that reading it can never block.
class TLocalFileSource : public IRandomAccessSource {
  public:
    explicit TLocalFileSource(const std::string& FileName);
    ~TLocalFileSource() override;
    TLocalFileSource(const TLocalFileSource&) = delete;
    TLocalFileSource& operator=(const TLocalFileSource&) = delete;

    bool IsOpen() const { return FFile.IsOpen(); }
    bool ReadAt(uint64_t Offset, void* Buffer, size_t Length) override;

  private:
    platform::TReadOnlyFile FFile;
};

} // namespace pelto
