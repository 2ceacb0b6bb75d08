#include "update/AirspaceCatalogue.h"

#include "update/CatalogueFetch.h"
#include "update/DownloadAddresses.h"
#include "update/ServerFileName.h"
#include "update/TextLines.h"

#include <optional>
#include <tuple>

namespace pelto {
namespace {

// Count characters of Text from the 1-based position Index, clipped to the text.
std::string CopyText(const std::string& Text, int64_t Index, int64_t Count) {
    if (Index < 1)
        Index = 1;
    if (Count <= 0 || Index > static_cast<int64_t>(Text.size()))
        return {};
    return Text.substr(static_cast<size_t>(Index - 1), static_cast<size_t>(Count));
}

std::string Extension(const std::string& Name) {
    const size_t point = Name.rfind('.');
    return point == std::string::npos ? std::string() : Name.substr(point);
}

std::string RegionKey(const std::string& Entry) {
    return CopyText(Entry, 1, static_cast<int64_t>(Entry.size()) - 15);
}

std::string DateText(const std::string& Entry) {
    return CopyText(Entry, static_cast<int64_t>(Entry.size()) - 13, 10);
}

std::optional<int> Number(const std::string& Text) {
    if (Text.empty() || Text.size() > 4)
        return std::nullopt;
    int value = 0;
    for (char c : Text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

using TDate = std::tuple<int, int, int>;

std::optional<TDate> ConvertDate(const std::string& Date) {
    const auto year = Number(CopyText(Date, 1, 4));
    const auto month = Number(CopyText(Date, 6, 2));
    const auto day = Number(CopyText(Date, 9, 2));
    if (!year || !month || !day || *year < 1 || *month < 1 || *month > 12 || *day < 1)
        return std::nullopt;
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (*year % 4 == 0 && *year % 100 != 0) || *year % 400 == 0;
    if (*day > days[*month - 1] + (*month == 2 && leap ? 1 : 0))
        return std::nullopt;
    return TDate{*year, *month, *day};
}

} // namespace

void FilterAirspaceList(std::vector<std::string>& List) {
    size_t i = 0;
    while (i < List.size()) {
        if (Extension(List[i]) != ".cub") {
            List.erase(List.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        bool removed = false;
        for (size_t j = 0; j < i; ++j) {
            if (Extension(List[j]) != ".cub" || RegionKey(List[j]) != RegionKey(List[i]) ||
                DateText(List[j]) == DateText(List[i]))
                continue;
            const auto dateI = ConvertDate(DateText(List[i]));
            const auto dateJ = ConvertDate(DateText(List[j]));
            if (!dateI || !dateJ)
                return;
            if (*dateI > *dateJ) {
                List.erase(List.begin() + static_cast<std::ptrdiff_t>(j));
                --i; // the same entry, one place up, meets the rest of the earlier ones
            } else {
                List.erase(List.begin() + static_cast<std::ptrdiff_t>(i));
            }
            removed = true;
            break;
        }
        if (!removed)
            ++i;
    }
}

std::vector<std::string> GetLatestAirspaces() {
    std::vector<std::string> list;
    std::string body;
    if (!FetchCatalogue(GetAirspaceCatalogueUrl(), body))
        return list;
    for (std::string& line : TextToLines(body))
        if (AcceptServerFileName(line, "airspace file"))
            list.push_back(std::move(line));
    FilterAirspaceList(list);
    return list;
}

} // namespace pelto
