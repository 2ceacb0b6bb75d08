/*
 * Wakes a sleeper through an eventfd counter: Signal adds to it, and Wait polls it beside an
 * optional second descriptor and resets it by reading.
 */
#include "foundation/platform/WakeEvent.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace pelto {

TWakeEvent::TWakeEvent() : FHandle(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

TWakeEvent::~TWakeEvent() {
    if (FHandle >= 0)
        ::close(static_cast<int>(FHandle));
}

void TWakeEvent::Signal() {
    // Signals add up in the counter, and one read clears them all, so several before a Wait end
    // just one.
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(static_cast<int>(FHandle), &one, sizeof one);
}

bool TWakeEvent::Wait(int TimeoutMs, platform::TWaitObject Other) {
    const int own = static_cast<int>(FHandle);
    const int other = Other.Valid() ? static_cast<int>(Other.Native) : -1;
    const short events = Other.When == platform::TWaitObject::Urgent ? POLLPRI : POLLIN;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(TimeoutMs);
    for (;;) {
        int left = -1;
        if (TimeoutMs >= 0) {
            // Counted afresh after each interruption, so signals do not stretch the timeout.
            // Rounding up turns 0.4 ms into 1, not into a poll that returns too early.
            const auto rest =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            left = rest > 0 ? static_cast<int>(rest) : 0;
        }
        pollfd fds[2] = {{own, POLLIN, 0}, {other, events, 0}};
        const int ready = ::poll(fds, other >= 0 ? 2 : 1, left);
        if (ready < 0 && errno == EINTR)
            continue;
        // Done even when Other is marked too, so that wait uses up the signal as well.
        if (ready > 0 && (fds[0].revents & POLLIN)) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t got = ::read(own, &count, sizeof count);
        }
        return ready > 0 && other >= 0 && (fds[1].revents & events) != 0;
    }
}

} // namespace pelto
