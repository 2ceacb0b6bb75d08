/*
 * Checks how the airspace list is reduced to the newest file of a region, first on plain lists and
 * then through a fetch from the local server. The table test calls FilterAirspaceList directly.
 * The GetLatestAirspaces tests put content into the served folder before the call, then compare
 * the result and, where it matters, the server's requests or the log.
 */
#include "update/AirspaceCatalogue.h"

#include "tests/update/CatalogueSite.h"

#include <gtest/gtest.h>

namespace pelto {
namespace {

using Lines = std::vector<std::string>;

TEST(FilterAirspaceListTest, KeepsTheLatestFilePerRegion) {
    // Each row pins one rule. Lines that tie for the newest date with identical text all stay,
    // which is why the first row expects the June file twice. A date that does not convert, such
    // as month 13, leaves the list as it was, even with x.txt in it, while a list with good dates
    // loses its readme.txt.
    const struct {
        const char* Name;
        Lines In;
        Lines Out;
    } cases[] = {
        {"the catalogue example",
         {"Alps_2013-05-15.cub", "Alps_2013-06-01.cub", "readme.txt", "Alps_2013-06-01.cub"},
         {"Alps_2013-06-01.cub", "Alps_2013-06-01.cub"}},
        {"extension is case-sensitive",
         {"Alps_2013-05-15.CUB", "Alps_2013-05-15.cub"},
         {"Alps_2013-05-15.cub"}},
        {"later line older",
         {"Alps_2013-06-01.cub", "Alps_2013-05-15.cub", "Rome_2013-01-01.cub"},
         {"Alps_2013-06-01.cub", "Rome_2013-01-01.cub"}},
        {"region keys are case-sensitive",
         {"Alps_2013-06-01.cub", "ALPS_2013-05-15.cub"},
         {"Alps_2013-06-01.cub", "ALPS_2013-05-15.cub"}},
        {"same date, other text: the first line wins",
         {"Alps_2013/06/01.cub", "Alps_2013-06-01.cub"},
         {"Alps_2013/06/01.cub"}},
        {"older twins all give way to a newer file",
         {"Alps_2013-05-15.cub", "Alps_2013-05-15.cub", "Alps_2013-06-01.cub"},
         {"Alps_2013-06-01.cub"}},
        {"a bad date stops the filtering where it stands",
         {"Alps_2013-05-15.cub", "Alps_2013-13-01.cub", "x.txt", "Rome_2013-01-01.cub"},
         {"Alps_2013-05-15.cub", "Alps_2013-13-01.cub", "x.txt", "Rome_2013-01-01.cub"}},
        {"leap days", {"Alps_2012-02-29.cub", "Alps_2012-02-28.cub"}, {"Alps_2012-02-29.cub"}},
        {"short names", {"a.cub", "", "cub", "b.cub"}, {"a.cub", "b.cub"}},
        {"short names give dates that do not convert",
         {"a.cub", ".cub", "x"},
         {"a.cub", ".cub", "x"}},
    };
    for (const auto& c : cases) {
        // Names the row in a failure message, since all rows share the same expectation.
        SCOPED_TRACE(c.Name);
        // The filter edits its argument in place, so it gets a copy of the constant row.
        Lines list = c.In;
        FilterAirspaceList(list);
        EXPECT_EQ(list, c.Out);
    }
}

// Adds nothing to the base; GoogleTest makes a new object for each test, so each starts with its
// own server and an empty request list.
class GetLatestAirspacesTest : public test::CatalogueSiteTest {};

TEST_F(GetLatestAirspacesTest, FetchesAndFiltersTheCatalogue) {
    PublishFixture("/airspace/airspaces.txt", "airspaces_spec_example.txt");
    EXPECT_EQ(GetLatestAirspaces(), (Lines{"Alps_2013-06-01.cub", "Alps_2013-06-01.cub"}));
    // One request, and "-" for no range: the list is fetched whole and once.
    EXPECT_EQ(FServer->Requests(), Lines{"GET /airspace/airspaces.txt -"});
}

TEST_F(GetLatestAirspacesTest, NamesThatCouldLeaveTheirFolderAreRefused) {
    PublishFixture("/airspace/airspaces.txt", "airspaces_hostile.txt");
    // A refused name is dropped alone; the acceptable one beside it still comes through.
    EXPECT_EQ(GetLatestAirspaces(), Lines{"Germany_2013-06-01.cub"});
    // The search text has no closing quote, so it matches the start of the logged name, whatever
    // follows.
    EXPECT_NE(LogText().find("Refused airspace file name from server: \"../../etc/passwd"),
              std::string::npos);
    EXPECT_NE(LogText().find("\"bell._2013-06-01.cub\""), std::string::npos);
}

TEST_F(GetLatestAirspacesTest, AFailedFetchGivesAnEmptyList) {
    // Nothing has been published yet, so the server has no such file. Below, the file exists but
    // the fault cuts the answer short, and the part that arrived must not be returned as a list.
    EXPECT_TRUE(GetLatestAirspaces().empty());
    PublishFixture("/airspace/airspaces.txt", "airspaces_spec_example.txt");
    FServer->AddFault("/airspace/airspaces.txt", "cut=30");
    EXPECT_TRUE(GetLatestAirspaces().empty());
}

} // namespace
} // namespace pelto
