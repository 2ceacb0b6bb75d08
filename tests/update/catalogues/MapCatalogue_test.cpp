/*
 * Checks the fixed list of maps and the choice of a combined map file that replaces a map together
 * with its partners.
 */
#include "update/catalogues/MapCatalogue.h"

#include <gtest/gtest.h>

namespace pelto {
namespace {

using Files = std::vector<std::string>;

TEST(MapCatalogueTest, TheFixedCatalogueInItsOrder) {
    EXPECT_EQ(GetLatestMaps(),
              (Files{"Europe.cit", "Africa.cit", "SouthAmerica.cit", "NorthEastAmerica.cit",
                     "NorthWestAmerica.cit", "NorthAsia.cit", "SouthAsiaOceania.cit"}));
}

// Every partner has to be present: SouthAmerica.cit gives AMERICAS.CIT with both North American
// maps but nothing with just one. Case and leading folders are ignored in the name and in the
// present files, with either kind of slash, while the result keeps its own fixed spelling.
TEST(MapCatalogueTest, CombinedFileWhenThePartnersArePresent) {
    const struct {
        const char* Name;
        Files Present;
        const char* Combined;
    } cases[] = {
        {"africa.CIT", {"Europe.cit"}, "europe_africa.cit"},
        {"africa.CIT", {}, ""},
        {"Europe.cit", {"/media/anna/PELTO/Maps/AFRICA.cit"}, "europe_africa.cit"},
        {"SouthAmerica.cit", {"NorthEastAmerica.cit", "NorthWestAmerica.cit"}, "AMERICAS.CIT"},
        {"SouthAmerica.cit", {"NorthEastAmerica.cit"}, ""},
        {"NorthEastAmerica.cit", {"northwestamerica.cit", "SouthAmerica.cit"}, "AMERICAS.CIT"},
        {"NorthWestAmerica.cit", {"NorthEastAmerica.cit", "SouthAmerica.cit"}, "AMERICAS.CIT"},
        {"NorthAsia.cit", {"SouthAsiaOceania.cit"}, "asia_oceania.cit"},
        {"Maps\\SouthAsiaOceania.cit", {"NorthAsia.cit"}, "asia_oceania.cit"},
        {"Moon.cit", {"Europe.cit", "Africa.cit"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(GetCombinedMapName(c.Name, c.Present), c.Combined);
    }
}

} // namespace
} // namespace pelto
