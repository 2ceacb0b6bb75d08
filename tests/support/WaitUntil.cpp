/*
 * Polls a condition against a deadline on the steady clock, which changes of the system time do
 * not move; even a zero Limit asks once.
 */
#include "tests/support/WaitUntil.h"

#include <thread>

namespace pelto::test {

bool WaitUntil(const std::function<bool()>& Condition, std::chrono::milliseconds Limit,
               std::chrono::milliseconds Step) {
    const auto deadline = std::chrono::steady_clock::now() + Limit;
    while (!Condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(Step);
    }
    return true;
}

} // namespace pelto::test
