/*
 * Pins down how a downloaded list of airspace files is reduced to the newest date of each region.
 * The first tests give FilterAirspaceList, which edits its argument in place, hand-written rows,
 * random lists checked against a plain reference filter, and one very long list. The others go
 * through GetLatestAirspaces, which fetches the list from the fixture's server, leaves out names
 * that could leave their folder, logs a limited number of them and returns the filtered rest.
 */
#include "update/catalogues/AirspaceCatalogue.h"
#include "update/catalogues/CatalogueFetch.h"
#include "update/download/RefusedLines.h"

#include "tests/support/AirspaceFilterReference.h"
#include "tests/support/LogMessages.h"
#include "tests/update/CatalogueSite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace pelto {
namespace {

using Lines = std::vector<std::string>;

// In the first row the June file displaces the May one, readme.txt goes because it does not end in
// .cub, and the repeated June line stays, since an equal name is not removed as a duplicate. The
// region is compared with its case, so Alps and ALPS are kept side by side. Once a date does not
// convert, the lines after it are left as they are, even x.txt.
TEST(FilterAirspaceListTest, KeepsTheLatestFilePerRegion) {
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
        SCOPED_TRACE(c.Name);
        Lines list = c.In;
        FilterAirspaceList(list);
        EXPECT_EQ(list, c.Out);
    }
}

// Small catalogues from few parts, so that regions, dates and extensions collide often and
// bad dates turn up: the real filter must leave exactly what the plain one leaves.
TEST(FilterAirspaceListTest, SameResultAsComparingWithAllEarlierEntries) {
    const char* const regions[] = {"Alps", "ALPS", "Rome", "", "Alps_X"};
    const char* const separators[] = {"_", "-", ""};
    // The two spellings of 2013-06-01 produce equal dates with unequal text. 2013-02-29 does not
    // exist, as 2013 is no leap year, and 2013-13-01 has a thirteenth month, so the lists also run
    // into the rule for bad dates.
    const char* const dates[] = {"2013-05-15", "2013-06-01", "2013/06/01", "2012-02-29",
                                 "2013-02-29", "2013-13-01", "201x-01-01", "0000-01-01",
                                 "2014-01-01", "2013-6-01"};
    const char* const extensions[] = {".cub", ".cub", ".cub", ".CUB", ".txt", ""};
    const char* const odd[] = {"a.cub", ".cub", "x", "", "readme.txt", "_2013-06-01.cub"};
    // The fixed seed brings a failing list back on the next run of the same build. The operands of
    // + below have no fixed order of evaluation, so another compiler may compose other lists.
    std::mt19937 random(20130601);
    const auto pick = [&random](const auto& Parts) {
        return std::string(Parts[random() % std::size(Parts)]);
    };
    for (int round = 0; round < 5000; ++round) {
        Lines list(random() % 12);
        for (std::string& entry : list)
            entry = random() % 8 == 0
                        ? pick(odd)
                        : pick(regions) + pick(separators) + pick(dates) + pick(extensions);
        // Each filter gets its own copy, so that a failure can print the untouched list.
        Lines expected = list;
        test::ReferenceFilterAirspaceList(expected);
        Lines filtered = list;
        FilterAirspaceList(filtered);
        ASSERT_EQ(filtered, expected) << ::testing::PrintToString(list);
    }
    Lines example = {"Alps_2013-05-15.cub", "Alps_2013-06-01.cub", "readme.txt",
                     "Alps_2013-06-01.cub"};
    Lines expected = example;
    test::ReferenceFilterAirspaceList(expected);
    FilterAirspaceList(example);
    EXPECT_EQ(example, expected);
}

// Comparing every entry with all earlier ones took minutes of CPU for a catalogue this size,
// far past the test's time limit.
TEST(FilterAirspaceListTest, LargeCataloguesAreFilteredInOnePass) {
    // All old lines come before all new ones, so each new line has to displace one that stands
    // 100000 entries back. What survives is the second half of the list, in its own order.
    Lines list;
    Lines expected;
    for (int i = 0; i < 100000; ++i) {
        const std::string region = "Region" + std::to_string(i);
        list.push_back(region + "_2013-05-15.cub");
        expected.push_back(region + "_2013-06-01.cub");
    }
    for (int i = 0; i < 100000; ++i)
        list.push_back("Region" + std::to_string(i) + "_2013-06-01.cub");
    FilterAirspaceList(list);
    EXPECT_EQ(list, expected);
}

class GetLatestAirspacesTest : public test::CatalogueSiteTest {};

TEST_F(GetLatestAirspacesTest, FetchesAndFiltersTheCatalogue) {
    PublishFixture("/airspace/airspaces.txt", "airspaces_spec_example.txt");
    EXPECT_EQ(GetLatestAirspaces(Refresh()), (Lines{"Alps_2013-06-01.cub", "Alps_2013-06-01.cub"}));
    EXPECT_EQ(FServer->Requests(), Lines{"GET /airspace/airspaces.txt -"});
}

TEST_F(GetLatestAirspacesTest, NamesThatCouldLeaveTheirFolderAreRefused) {
    PublishFixture("/airspace/airspaces.txt", "airspaces_hostile.txt");
    EXPECT_EQ(GetLatestAirspaces(Refresh()), Lines{"Germany_2013-06-01.cub"});
    // The search text has no closing quote, so it matches whatever follows passwd in the refused
    // name.
    EXPECT_NE(LogText().find("Refused airspace file name from server: \"../../etc/passwd"),
              std::string::npos);
    EXPECT_NE(LogText().find("\"bell._2013-06-01.cub\""), std::string::npos);
}

TEST_F(GetLatestAirspacesTest, OnlyTheFirstRefusalsAreLogged) {
    // Up to the server's size limit in names that are refused.
    std::string body;
    // The spare 100 bytes keep the body under the limit: the last refused line takes 22 bytes plus
    // the digits of the size, and the Germany line added below takes 24. The growing size also
    // makes each name different.
    while (body.size() < CatalogueSizeLimit - 100)
        body += "../x_" + std::to_string(body.size()) + "_2013-06-01.cub\r\n";
    Publish("/airspace/airspaces.txt", body + "Germany_2013-06-01.cub\r\n");
    EXPECT_EQ(GetLatestAirspaces(Refresh()), Lines{"Germany_2013-06-01.cub"});
    const auto messages = test::LogMessages(LogText());
    const auto refused = std::count_if(messages.begin(), messages.end(), [](const auto& M) {
        return M.rfind("Refused airspace file name from server: \"../x_", 0) == 0;
    });
    EXPECT_EQ(refused, TRefusedLines::LoggedLines);
    const auto lines = std::count(body.begin(), body.end(), '\n');
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "... and " + std::to_string(lines - TRefusedLines::LoggedLines) +
                            " more lines refused"),
              messages.end());
    EXPECT_LT(LogText().size(), 10000u);

    // Each catalogue has its own count.
    Publish("/airspace/airspaces.txt", "../a_2013-06-01.cub\r\nGermany_2013-06-01.cub\r\n");
    EXPECT_EQ(GetLatestAirspaces(Refresh()), Lines{"Germany_2013-06-01.cub"});
    // The refusal itself is the last message, so a single refused line is logged without a summary
    // after it.
    EXPECT_EQ(test::LogMessages(LogText()).back(),
              "Refused airspace file name from server: \"../a_2013-06-01.cub\"");
}

TEST_F(GetLatestAirspacesTest, AFailedFetchGivesAnEmptyList) {
    EXPECT_TRUE(GetLatestAirspaces(Refresh()).empty());
    PublishFixture("/airspace/airspaces.txt", "airspaces_spec_example.txt");
    // Without the fault this fixture yields two files, as the first fetch test shows; a failed
    // transfer must not pass on a part of the list.
    FServer->AddFault("/airspace/airspaces.txt", "cut=30");
    EXPECT_TRUE(GetLatestAirspaces(Refresh()).empty());
}

} // namespace
} // namespace pelto
