#include "device/activesync/RapiFileSource.h"

#include <algorithm>
#include <cstdint>

namespace pelto {

bool TRapiFileSource::ReadAt(uint64_t Offset, void* Buffer, size_t Length) {
    if (!FFile.Seek(Offset))
        return false;
    auto* out = static_cast<uint8_t*>(Buffer);
    size_t done = 0;
    while (done < Length) {
        const auto chunk = static_cast<uint32_t>(std::min<size_t>(Length - done, 1u << 20));
        uint32_t got = 0;
        // A failed read or the end of the file before Length bytes: not enough to go on.
        if (!FFile.Read(out + done, chunk, got) || got == 0)
            return false;
        done += got;
    }
    return true;
}

} // namespace pelto
