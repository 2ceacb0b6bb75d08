#include "update/catalogues/AirspaceList.h"

#include "update/catalogues/TextLines.h"
#include "update/download/RefusedLines.h"
#include "update/download/ServerFileName.h"

#include <map>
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

bool HasCubExtension(const std::string& Name) {
    const size_t point = Name.rfind('.');
    return point != std::string::npos && Name.compare(point, std::string::npos, ".cub") == 0;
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

// The entries of one region key kept so far; they all share one date text.
struct TRegion {
    std::string Date;
    std::optional<TDate> Converted;
    std::vector<size_t> Kept;
};

} // namespace

// One pass in list order gives the same survivors as comparing every entry with all
// earlier ones: the earlier entries of a region that are still kept always share one date
// text, so an entry either joins them, gives way to them, or replaces them all.
void FilterAirspaceList(std::vector<std::string>& List) {
    std::map<std::string, TRegion> regions;
    std::vector<bool> kept(List.size(), false);
    size_t stop = 0;
    for (; stop < List.size(); ++stop) {
        const std::string& entry = List[stop];
        if (!HasCubExtension(entry))
            continue;
        const auto [found, added] = regions.try_emplace(RegionKey(entry));
        TRegion& region = found->second;
        std::string date = DateText(entry);
        if (!added && date != region.Date) {
            const auto converted = ConvertDate(date);
            if (!converted || !region.Converted)
                break;
            if (*converted <= *region.Converted)
                continue;
            for (size_t earlier : region.Kept)
                kept[earlier] = false;
            region.Kept.clear();
        }
        if (region.Kept.empty()) {
            region.Converted = ConvertDate(date);
            region.Date = std::move(date);
        }
        region.Kept.push_back(stop);
        kept[stop] = true;
    }
    size_t out = 0;
    for (size_t i = 0; i < List.size(); ++i) {
        if (i < stop && !kept[i])
            continue;
        if (out != i)
            List[out] = std::move(List[i]);
        ++out;
    }
    List.resize(out);
}

std::vector<std::string> AirspaceListFromText(std::string_view Body) {
    std::vector<std::string> list;
    TRefusedLines refused("airspace file name");
    for (std::string& line : TextToLines(Body))
        if (AcceptServerFileName(line, refused))
            list.push_back(std::move(line));
    FilterAirspaceList(list);
    return list;
}

} // namespace pelto
