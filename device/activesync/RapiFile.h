#pragma once

#include "device/platform/RapiApi.h"

#include <cstdint>
#include <string>

namespace pelto {

// A file on the device, open through the Remote API of this thread's session. Closed with
// the object, so that no failure path leaves a device file open. Every call fails at once
// when the library lacks the function it needs.
class TRapiFile {
  public:
    TRapiFile() = default;
    ~TRapiFile();
    TRapiFile(const TRapiFile&) = delete;
    TRapiFile& operator=(const TRapiFile&) = delete;

    // DevicePath is a full device path (\ResidentFlash\...), UTF-8.
    [[nodiscard]] bool Open(const std::string& DevicePath, uint32_t Access, uint32_t ShareMode,
                            uint32_t Disposition);
    bool IsOpen() const { return FHandle != RAPI_INVALID_HANDLE; }
    void Close() noexcept;

    // Up to Length bytes at the file position; false when the call fails.
    [[nodiscard]] bool Read(void* Buffer, uint32_t Length, uint32_t& BytesRead);
    [[nodiscard]] bool Write(const void* Buffer, uint32_t Length, uint32_t& BytesWritten);
    // Moves to Offset from the start; offsets past 2 GiB cannot be reached.
    [[nodiscard]] bool Seek(uint64_t Offset);
    [[nodiscard]] bool Size(uint64_t& FileSize);

  private:
    RAPI_HANDLE FHandle = RAPI_INVALID_HANDLE;
};

} // namespace pelto
