/*
 * Breaks a time down into UTC parts and adds English names from fixed tables, so the locale has no
 * influence.
 */
#include "foundation/EnglishDate.h"

#include "foundation/platform/LocalTime.h"

namespace pelto {

std::optional<TEnglishUtc> EnglishUtc(std::time_t Time) {
    static constexpr const char* Days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    TEnglishUtc utc;
    if (!platform::UtcCalendar(Time, utc.Parts))
        return std::nullopt;
    // tm_wday counts from Sunday as 0 and tm_mon from January as 0, which sets the order of the
    // tables.
    utc.DayName = Days[utc.Parts.tm_wday % 7];
    utc.MonthName = Months[utc.Parts.tm_mon % 12];
    return utc;
}

} // namespace pelto
