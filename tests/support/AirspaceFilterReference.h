#pragma once

// The airspace filter written out step by step: every entry compared with all earlier ones,
// at a cost in the square of the catalogue's length. Only to check the real filter against,
// in tests and in fuzzing.

#include <charconv>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace pelto::test {

namespace reference {

inline std::string Part(const std::string& Text, long First, long Count) {
    if (First < 1)
        First = 1;
    if (Count <= 0 || First > static_cast<long>(Text.size()))
        return {};
    return Text.substr(static_cast<size_t>(First - 1), static_cast<size_t>(Count));
}

inline bool IsCub(const std::string& Entry) {
    const size_t point = Entry.rfind('.');
    return point != std::string::npos && Entry.substr(point) == ".cub";
}

inline std::string Key(const std::string& Entry) {
    return Part(Entry, 1, static_cast<long>(Entry.size()) - 15);
}

inline std::string Date(const std::string& Entry) {
    return Part(Entry, static_cast<long>(Entry.size()) - 13, 10);
}

inline std::optional<int> Decimal(const std::string& Text) {
    if (Text.empty() || Text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    int value = 0;
    std::from_chars(Text.data(), Text.data() + Text.size(), value);
    return value;
}

inline std::optional<std::chrono::sys_days> Convert(const std::string& Date) {
    const auto year = Decimal(Part(Date, 1, 4));
    const auto month = Decimal(Part(Date, 6, 2));
    const auto day = Decimal(Part(Date, 9, 2));
    if (!year || !month || !day || *year < 1)
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(*year),
                                           std::chrono::month(static_cast<unsigned>(*month)),
                                           std::chrono::day(static_cast<unsigned>(*day))};
    if (!date.ok())
        return std::nullopt;
    return std::chrono::sys_days(date);
}

} // namespace reference

// "Repeat with the same i" after an earlier entry gave way follows the entry, now one place
// up: only so does every region end with the entries of one date.
inline void ReferenceFilterAirspaceList(std::vector<std::string>& List) {
    using namespace reference;
    size_t i = 0;
    while (i < List.size()) {
        if (!IsCub(List[i])) {
            List.erase(List.begin() + static_cast<long>(i));
            continue;
        }
        bool removed = false;
        for (size_t j = 0; j < i; ++j) {
            if (!IsCub(List[j]) || Key(List[j]) != Key(List[i]) || Date(List[j]) == Date(List[i]))
                continue;
            const auto dateI = Convert(Date(List[i]));
            const auto dateJ = Convert(Date(List[j]));
            if (!dateI || !dateJ)
                return;
            if (*dateI > *dateJ) {
                List.erase(List.begin() + static_cast<long>(j));
                --i;
            } else {
                List.erase(List.begin() + static_cast<long>(i));
            }
            removed = true;
            break;
        }
        if (!removed)
            ++i;
    }
}

} // namespace pelto::test
