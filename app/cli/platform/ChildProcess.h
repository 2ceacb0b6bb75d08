#pragma once

#include "foundation/platform/WaitObject.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelto::platform {

// A program this one started. A plain value: ReleaseChild lets go of what it holds.
struct TChild {
    intptr_t Id = -1;
    // Marked when it ends; none where the system gives no such thing (then it is looked at
    // now and then instead).
    TWaitObject End;
};

// How a child ended: by itself with an exit status, or by a signal.
struct TChildEnd {
    bool Exited = false;
    int Status = 0; // the exit status, or the signal's number
};

// This program's environment, one "NAME=value" entry each.
std::vector<std::string> OwnEnvironment();

// Starts the program Words[0] (looked up on the PATH) with the arguments Words, no shell, and
// Environment as its environment; the signals this program blocks are not blocked in it.
// None, and Reason set, when it cannot be started.
std::optional<TChild> StartChild(const std::vector<std::string>& Words,
                                 std::vector<std::string> Environment, std::string& Reason);

// How Child ended, once it has (it is then reaped); none while it runs.
std::optional<TChildEnd> ChildEnded(const TChild& Child);

// Kills Child and waits for its end.
void KillChild(const TChild& Child);

// Lets go of Child's End; call it once no loop waits on it any more.
void ReleaseChild(TChild& Child);

} // namespace pelto::platform
