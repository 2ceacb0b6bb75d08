#pragma once

#include <cstdint>

namespace pelto::platform {

// What an event loop waits on for one source of notices (the USB and block monitors, the
// mount table, a signal, a child's end): the system marks it when something is waiting.
// On Linux a descriptor that becomes readable, or that reports urgent data (as the mount
// table does); on Windows it would be a handle. A plain value: whoever made it owns what
// it names, and closes that only once no loop waits on it.
struct TWaitObject {
    enum TWhen { Readable, Urgent };
    intptr_t Native = -1; // -1: nothing to wait on
    TWhen When = Readable;

    bool Valid() const { return Native >= 0; }
    bool operator==(const TWaitObject&) const = default;
};

} // namespace pelto::platform
