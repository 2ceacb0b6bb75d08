#pragma once

#include <ctime>
#include <optional>

namespace pelto {

// A time in UTC with the English day and month names that mail and HTTP dates are written
// with, whatever the user's locale.
struct TEnglishUtc {
    std::tm Parts{};
    const char* DayName = "";
    const char* MonthName = "";
};

// Nothing when Time cannot be converted.
std::optional<TEnglishUtc> EnglishUtc(std::time_t Time);

} // namespace pelto
