#include "update/FlarmNetCatalogue.h"

#include "tests/update/CatalogueSite.h"

#include <gtest/gtest.h>

namespace pelto {
namespace {

class FlarmNetCatalogueTest : public test::CatalogueSiteTest {};

TEST_F(FlarmNetCatalogueTest, TheFirstLinkNamesTheLatestFile) {
    const struct {
        const char* Fixture;
        const char* Name;
    } cases[] = {
        {"flarmnet_page.html", "20130601.fln"},
        {"flarmnet_short.html", "x.fln"}, // the page ends first
        {"flarmnet_no_link.html", ""},
        {"flarmnet_hostile.html", ""}, // refused: it would leave the folder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Fixture);
        PublishFixture("/files/lxfile.php", c.Fixture);
        EXPECT_EQ(GetLatestFlarmFile(), c.Name);
    }
    EXPECT_EQ(FServer->Requests().front(), "GET /files/lxfile.php -");
}

TEST_F(FlarmNetCatalogueTest, LinksSplitOverLinesAndFailures) {
    // Lines are joined with line breaks, so a break right after the marker is part of the name.
    EXPECT_EQ(FlarmFileFromPage("<a href=\"\r\n20130601.fln\""), "");
    // The marker has to appear unbroken, so a line break inside the tag hides the link.
    EXPECT_EQ(FlarmFileFromPage("<a\nhref=\"20130601.fln\""), "");
    EXPECT_EQ(GetLatestFlarmFile(), ""); // no page at all
    PublishFixture("/files/lxfile.php", "flarmnet_page.html");
    // The page published is a good one, so the empty name can only come from the 502.
    FServer->AddFault("/files/lxfile.php", "status=502");
    EXPECT_EQ(GetLatestFlarmFile(), "");
}

} // namespace
} // namespace pelto
