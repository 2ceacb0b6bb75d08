#pragma once

#include <cstdint>

namespace pelto::platform {

// What an event loop waits on for one source of notices (the USB and block monitors, the
// mount table, a signal, a child's end): the system marks it when something is waiting.
// On Linux a descriptor that becomes readable, or that reports urgent data (as the mount
// table does); on Windows a HANDLE that becomes signalled (When is not read there; the
// signal of an auto-reset event is used up by the wait that sees it). A plain value:
// whoever made it owns what it names, and closes that only once no loop waits on it.
struct TWaitObject {
    enum TWhen { Readable, Urgent };
    intptr_t Native = -1; // -1: nothing to wait on
    TWhen When = Readable;

#if defined(_WIN32)
    // A null HANDLE is what the failed calls answer; -1 is INVALID_HANDLE_VALUE.
    bool Valid() const {
        return Native != -1 && Native != 0;
    }
    static TWaitObject OfHandle(void* Handle) {
        return {reinterpret_cast<intptr_t>(Handle), Readable};
    }
    void* Handle() const {
        return reinterpret_cast<void*>(Native);
    }
#else
    bool Valid() const {
        return Native >= 0;
    }
#endif
    bool operator==(const TWaitObject&) const = default;
};

} // namespace pelto::platform
