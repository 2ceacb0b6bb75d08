#pragma once

#include "foundation/platform/WaitObject.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>

namespace pelto::cli {

// Watches the stop of the program (the connection thread and its update threads being
// joined) from a thread of its own, so that a call that never returns (a device that does
// not answer) cannot keep the program alive: a further SIGINT or SIGTERM (Signals) ends it
// at once with 128 + the signal's number (on Windows a further Ctrl+C: 128 + SIGINT), and so does
// the end of Limit, with status 1. What a drive holds stays whole either way: files are written to
// a device under a temporary name and renamed into place. The stop is complete when this object
// goes.
class TStopGuard {
  public:
    TStopGuard(platform::TWaitObject Signals, std::chrono::milliseconds Limit, std::FILE* Out);
    ~TStopGuard();
    TStopGuard(const TStopGuard&) = delete;
    TStopGuard& operator=(const TStopGuard&) = delete;

  private:
    void Watch(intptr_t Signals, std::chrono::milliseconds Limit, std::FILE* Out) const;

    intptr_t FDoneFd = -1; // the system's wait object of the stop's end
    std::thread FThread;
};

} // namespace pelto::cli
