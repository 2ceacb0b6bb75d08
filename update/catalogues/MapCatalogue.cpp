#include "update/catalogues/MapCatalogue.h"

#include "foundation/AsciiCase.h"

#include <algorithm>
#include <initializer_list>

namespace pelto {
namespace {

std::string NamePart(const std::string& Path) {
    const size_t separator = Path.find_last_of("/\\");
    return separator == std::string::npos ? Path : Path.substr(separator + 1);
}

bool SameName(const std::string& A, const std::string& B) {
    return SameTextAscii(NamePart(A), NamePart(B));
}

struct TCombination {
    const char* Name;
    std::initializer_list<const char*> Partners;
    const char* Combined;
};

const TCombination Combinations[] = {
    {"Europe.cit", {"Africa.cit"}, "europe_africa.cit"},
    {"Africa.cit", {"Europe.cit"}, "europe_africa.cit"},
    {"SouthAmerica.cit", {"NorthEastAmerica.cit", "NorthWestAmerica.cit"}, "AMERICAS.CIT"},
    {"NorthEastAmerica.cit", {"NorthWestAmerica.cit", "SouthAmerica.cit"}, "AMERICAS.CIT"},
    {"NorthWestAmerica.cit", {"NorthEastAmerica.cit", "SouthAmerica.cit"}, "AMERICAS.CIT"},
    {"SouthAsiaOceania.cit", {"NorthAsia.cit"}, "asia_oceania.cit"},
    {"NorthAsia.cit", {"SouthAsiaOceania.cit"}, "asia_oceania.cit"},
};

} // namespace

std::vector<std::string> GetLatestMaps() {
    return {"Europe.cit",           "Africa.cit",    "SouthAmerica.cit",    "NorthEastAmerica.cit",
            "NorthWestAmerica.cit", "NorthAsia.cit", "SouthAsiaOceania.cit"};
}

std::string GetCombinedMapName(const std::string& Name, const std::vector<std::string>& Files) {
    const auto present = [&Files](const char* Partner) {
        return std::any_of(Files.begin(), Files.end(),
                           [Partner](const std::string& File) { return SameName(File, Partner); });
    };
    for (const TCombination& combination : Combinations)
        if (SameName(Name, combination.Name) &&
            std::all_of(combination.Partners.begin(), combination.Partners.end(), present))
            return combination.Combined;
    return {};
}

} // namespace pelto
