#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pelto::platform {

enum class TOpenResult {
    Opened,
    Missing,    // no such file
    NotRegular, // a folder, a FIFO, a device...: never opened, or closed again at once
    Unreadable, // it exists but cannot be opened or examined
};

// A regular file open for reading, closed on every way out. Opening never blocks (a FIFO
// waits for no writer) and never touches a device node: anything but a regular file is
// refused. One thread at a time.
class TReadOnlyFile {
  public:
    TReadOnlyFile() = default;
    ~TReadOnlyFile();
    TReadOnlyFile(const TReadOnlyFile&) = delete;
    TReadOnlyFile& operator=(const TReadOnlyFile&) = delete;

    TOpenResult Open(const std::string& FileName);
    bool IsOpen() const { return FHandle != -1; }
    // The size when it was opened.
    uint64_t Size() const { return FSize; }

    // Reads on from the current position: the bytes read, 0 at the end, -1 on failure.
    int64_t Read(void* Buffer, size_t Length);
    // Reads exactly Length bytes at Offset; false when they are not all there.
    bool ReadAt(uint64_t Offset, void* Buffer, size_t Length);

  private:
    // A descriptor, or a HANDLE; -1 holds none.
    intptr_t FHandle = -1;
    uint64_t FSize = 0;
};

} // namespace pelto::platform
