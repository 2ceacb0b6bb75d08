#pragma once

#include "device/RandomAccessSource.h"
#include "device/activesync/RapiFile.h"

namespace pelto {

// Random access to an open device file: a move of the device file pointer, then remote
// reads until the bytes asked for have arrived.
class TRapiFileSource : public IRandomAccessSource {
  public:
    explicit TRapiFileSource(TRapiFile& File) : FFile(File) {}
    bool ReadAt(uint64_t Offset, void* Buffer, size_t Length) override;

  private:
    TRapiFile& FFile;
};

} // namespace pelto
