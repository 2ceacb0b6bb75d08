#pragma once

#include <chrono>
#include <functional>

namespace pelto::test {

// Asks Condition at once and then every Step until it holds or Limit has passed; true when
// it held. Limit is a safety net for a test that would otherwise hang, never a timing check.
bool WaitUntil(const std::function<bool()>& Condition,
               std::chrono::milliseconds Limit = std::chrono::seconds(10),
               std::chrono::milliseconds Step = std::chrono::milliseconds(20));

} // namespace pelto::test
