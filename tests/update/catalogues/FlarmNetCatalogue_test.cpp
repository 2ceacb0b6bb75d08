/*
 * Checks how the name of the latest FlarmNet file is taken from a web page. FlarmFileFromPage is
 * tried on page text directly, and GetLatestFlarmFile on pages fetched from the fixture's server.
 * Both give an empty string when there is no acceptable name.
 */
#include "update/catalogues/FlarmNetCatalogue.h"

#include "tests/support/LogMessages.h"
#include "tests/update/CatalogueSite.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace pelto {
namespace {

// A name is the 12 characters after the link marker: eight digits, a point and fln in either case.
// From 20130601.flnx the x is therefore cut off, while 20130601.fl takes the closing quote as its
// twelfth character and is refused. The digits need not form a date, as 00000001 passes, but they
// must not all be zero.
TEST(FlarmNetPageTest, OnlyAFlarmNetFileNameGivesAnUpdate) {
    const struct {
        const char* Link;
        const char* Name;
    } cases[] = {
        {"20130601.fln", "20130601.fln"},
        {"20130601.FLN", "20130601.FLN"}, // the device's names ignore case
        {"00000001.fLn", "00000001.fLn"},
        {"99999999.exe", ""},
        {"00000000.fln", ""},
        {"2013060a.fln", ""},
        {"+2013060.fln", ""},
        {" 2013060.fln", ""},
        {"20130601.flnx", "20130601.fln"}, // 12 characters are taken
        {"20130601.fl", ""},
        {"20130601xfln", ""},
        {"../../x.fln\"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Link);
        EXPECT_EQ(FlarmFileFromPage(std::string("<p><a href=\"") + c.Link + "\">new</a>"), c.Name);
    }
}

class FlarmNetCatalogueTest : public test::CatalogueSiteTest {};

TEST_F(FlarmNetCatalogueTest, TheFirstLinkNamesTheLatestFile) {
    const struct {
        const char* Fixture;
        const char* Name;
    } cases[] = {
        {"flarmnet_page.html", "20130601.fln"},
        {"flarmnet_short.html", ""}, // the page ends first
        {"flarmnet_no_link.html", ""},
        {"flarmnet_hostile.html", ""}, // refused: it would leave the folder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Fixture);
        PublishFixture("/files/lxfile.php", c.Fixture);
        EXPECT_EQ(GetLatestFlarmFile(Refresh()), c.Name);
    }
    EXPECT_EQ(FServer->Requests().front(), "GET /files/lxfile.php -");
}

TEST_F(FlarmNetCatalogueTest, AnotherFileNamedByThePageIsRefusedOnce) {
    Publish("/files/lxfile.php", "<a href=\"99999999.exe\">latest</a>\r\n");
    EXPECT_EQ(GetLatestFlarmFile(Refresh()), "");
    const auto messages = test::LogMessages(LogText());
    // The count must be exactly one, so a refusal logged at two levels would fail here.
    EXPECT_EQ(std::count(messages.begin(), messages.end(),
                         "No latest FlarmNet file: the FlarmNet page names \"99999999.exe\""),
              1);
}

TEST_F(FlarmNetCatalogueTest, LinksSplitOverLinesAndFailures) {
    // Lines are joined with line breaks, so a break right after the marker is part of the name.
    EXPECT_EQ(FlarmFileFromPage("<a href=\"\r\n20130601.fln\""), "");
    EXPECT_EQ(FlarmFileFromPage("<a\nhref=\"20130601.fln\""), "");
    EXPECT_EQ(GetLatestFlarmFile(Refresh()), ""); // no page at all
    PublishFixture("/files/lxfile.php", "flarmnet_page.html");
    // The same page gives 20130601.fln when it is served normally, so the empty result comes from
    // the status alone.
    FServer->AddFault("/files/lxfile.php", "status=502");
    EXPECT_EQ(GetLatestFlarmFile(Refresh()), "");
}

} // namespace
} // namespace pelto
