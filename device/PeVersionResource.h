#pragma once

#include "device/RandomAccessSource.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pelto {

enum class TPeMachineCheck {
    AnyMachine, // local files: every machine type is accepted
    DeviceOnly  // in place on a device: 0x01C2 (ARM Thumb) or 0x014C (i386) only
};

// Walks the PE headers and the resource directory to the version resource (type 16) and
// returns its raw VS_VERSIONINFO block. Every offset, count and length taken from the
// file is checked; a malformed, truncated, looping or oversized structure gives false.
// Reason, when given, gets why a file was refused.
[[nodiscard]] bool ReadPeVersionBlock(IRandomAccessSource& Source, TPeMachineCheck Check,
                                      std::vector<uint8_t>& Block, std::string* Reason = nullptr);

} // namespace pelto
