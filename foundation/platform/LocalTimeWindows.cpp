#include "foundation/platform/LocalTime.h"

#include "foundation/platform/WideText.h"

#include <windows.h>

#include <ctime>

namespace pelto::platform {
namespace {

// One of the user's own formats of Now; empty when Windows cannot give it.
template <typename TCall> std::wstring Formatted(TCall&& Call) {
    wchar_t buffer[128];
    const int length = Call(buffer, static_cast<int>(sizeof buffer / sizeof buffer[0]));
    return length > 1 ? std::wstring(buffer, static_cast<size_t>(length - 1)) : std::wstring();
}

} // namespace

// The design's stamp: the user's short date format, a blank, the long time format.
std::string LocalTimeStamp() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    const std::wstring date = Formatted([&](wchar_t* Buffer, int Size) {
        return GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &now, nullptr, Buffer,
                               Size, nullptr);
    });
    const std::wstring time = Formatted([&](wchar_t* Buffer, int Size) {
        return GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &now, nullptr, Buffer, Size);
    });
    return Utf8FromWide(date + L' ' + time);
}

bool UtcCalendar(std::time_t Time, std::tm& Parts) {
    return gmtime_s(&Parts, &Time) == 0;
}

bool LocalCalendar(std::time_t Time, std::tm& Parts) {
    return localtime_s(&Parts, &Time) == 0;
}

int64_t LocalOffsetSeconds(std::time_t Time) {
    std::tm local{};
    if (localtime_s(&local, &Time) != 0)
        return 0;
    // The local calendar read back as if it were UTC is ahead of Time by the offset.
    return static_cast<int64_t>(_mkgmtime(&local) - Time);
}

} // namespace pelto::platform
