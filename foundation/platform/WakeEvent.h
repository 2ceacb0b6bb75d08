#pragma once

#include "foundation/platform/WaitObject.h"

namespace pelto {

// A wake-up that another thread can give to a sleeping one, and that the sleeper can wait
// for together with one wait object of its own (an eventfd underneath, or an auto-reset
// event on Windows).
class TWakeEvent {
  public:
    TWakeEvent();
    ~TWakeEvent();
    TWakeEvent(const TWakeEvent&) = delete;
    TWakeEvent& operator=(const TWakeEvent&) = delete;

    // From any thread: ends the current or the next Wait.
    void Signal();
    // Sleeps until Signal, until Other (when valid) is marked, or for TimeoutMs (-1: no
    // limit). True when Other was marked. A signal is used up by the wait it ends.
    bool Wait(int TimeoutMs, platform::TWaitObject Other = {});

  private:
    // The eventfd's descriptor, or the event's HANDLE.
    intptr_t FHandle;
};

} // namespace pelto
