#pragma once

#include <cstddef>
#include <cstdint>

namespace pelto {

// Bytes that can be read at any offset: a local file, or a file on a device read
// through the Remote API.
class IRandomAccessSource {
  public:
    virtual ~IRandomAccessSource() = default;
    // Reads exactly Length bytes at Offset; false when that many cannot be read.
    [[nodiscard]] virtual bool ReadAt(uint64_t Offset, void* Buffer, size_t Length) = 0;
};

} // namespace pelto
