/*
 * Formats the current time and splits times into calendar parts, using the _r calls that write
 * into the caller's memory. The one shared object is the locale, built by the first LocalTimeStamp
 * and kept.
 */
#include "foundation/platform/LocalTime.h"

#include <clocale>
#include <ctime>
#include <locale.h>

namespace pelto::platform {

std::string LocalTimeStamp() {
    static const locale_t userLocale = [] {
        locale_t loc = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
        return loc ? loc : newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
    }();
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[128];
    // strftime_l must not get a null locale. Text too long for the buffer gives n = 0 and an empty
    // stamp.
    size_t n = userLocale ? strftime_l(buffer, sizeof buffer, "%x %X", &local, userLocale)
                          : std::strftime(buffer, sizeof buffer, "%x %X", &local);
    return std::string(buffer, n);
}

bool UtcCalendar(std::time_t Time, std::tm& Parts) {
    return ::gmtime_r(&Time, &Parts) != nullptr;
}

bool LocalCalendar(std::time_t Time, std::tm& Parts) {
    return ::localtime_r(&Time, &Parts) != nullptr;
}

int64_t LocalOffsetSeconds(std::time_t Time) {
    std::tm local{};
    ::localtime_r(&Time, &local);
    // Seconds east of UTC: 7200 at UTC+2.
    return static_cast<int64_t>(local.tm_gmtoff);
}

} // namespace pelto::platform
