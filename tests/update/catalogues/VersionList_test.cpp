/*
 * Checks how version numbers are read from a template of key = "value"; lines. GetTemplateValue
 * finds the text for a key, GetTemplateNumber converts it, and GetLatestVersions fetches the
 * template and fills both the versions and the application version. A missing key and a malformed
 * value are kept apart throughout: the first reads as 0, the second is an error once a number is
 * needed.
 */
#include "update/catalogues/VersionList.h"

#include "tests/update/CatalogueSite.h"
#include "update/catalogues/CatalogueFetch.h"

#include <gtest/gtest.h>

#include <sstream>

namespace pelto {
namespace {

TEST(GetTemplateValueTest, ValueRules) {
    const struct {
        const char* Text;
        const char* Key;
        const char* Value;
    } cases[] = {
        {"current_version_pelto = \"5.12\";\n", "current_version_pelto", "5.12"},
        // The closing quote is looked for without the line's last character.
        {"current_version_pelto = \"5.12\"\n", "current_version_pelto", ""},
        {"current_version_pelto = 5.12;\n", "current_version_pelto", ""},
        {"other = \"1\";\n", "current_version_pelto", "0"},
        {"", "current_version_pelto", "0"},
        // The first line that holds the key wins, also as part of a longer key.
        {"current_version_pelto3 = \"4.1\";\ncurrent_version_pelto = \"5.12\";\n",
         "current_version_pelto", "4.1"},
        {"x\r\ncurrent_version_peltotray = \"2.4\";\r\n", "current_version_peltotray", "2.4"},
        // Case matters.
        {"CURRENT_VERSION_PELTO = \"5.12\";\n", "current_version_pelto", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        std::istringstream stream(c.Text);
        EXPECT_EQ(GetTemplateValue(stream, c.Key), c.Value);
        // Every call reads from the start.
        EXPECT_EQ(GetTemplateValue(stream, c.Key), c.Value);
    }
}

TEST(GetTemplateValueTest, NumbersUseAPointAndRefuseTheRest) {
    std::istringstream good("a = \"5.12\";\nb = \"6\";\n");
    EXPECT_DOUBLE_EQ(GetTemplateNumber(good, "a"), 5.12);
    EXPECT_DOUBLE_EQ(GetTemplateNumber(good, "b"), 6.0);
    EXPECT_DOUBLE_EQ(GetTemplateNumber(good, "missing"), 0.0);
    for (const char* text : {"a = \"\";\n", "a = \"5,12\";\n", "a = \"four\";\n",
                             "a = \"5.12x\";\n", "a = \"nan\";\n", "a = \"inf\";\n"}) {
        std::istringstream bad(text);
        EXPECT_THROW(GetTemplateNumber(bad, "a"), EConvertError) << text;
    }
}

class GetLatestVersionsTest : public test::CatalogueSiteTest {};

// Success means that nothing failed to convert, not that versions were found: the binary fixture
// holds no key, so it gives zeros and still returns true. On a bad number the values read before
// it stay, as in {0, 5.12, 0, 0}, and the application version is empty.
TEST_F(GetLatestVersionsTest, VersionListsOfManyShapes) {
    const struct {
        const char* Fixture;
        bool Ok;
        TPeltoVersions Versions;
        const char* AppVersion;
    } cases[] = {
        {"versions_utf8bom.tmpl", true, {0, 5.12, 4.10, 6.2}, "2.4.1"},
        {"versions_utf16le.tmpl", true, {0, 5.12, 4.10, 6.2}, "2.4.1"},
        {"versions_utf16be.tmpl", true, {0, 5.12, 4.10, 6.2}, "2.4.1"},
        {"versions_lf_only.tmpl", true, {0, 5.12, 4.10, 6.2}, "2.4.1"},
        {"versions_pelto3_first.tmpl", true, {0, 4.1, 4.1, 6.0}, "0"},
        {"versions_no_tray.tmpl", true, {0, 5.12, 4.1, 6}, "0"},
        {"versions_closing_quote_last.tmpl", false, {0, 0, 0, 0}, ""},
        {"versions_not_numeric.tmpl", false, {0, 5.12, 0, 0}, ""},
        {"versions_binary.tmpl", true, {0, 0, 0, 0}, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Fixture);
        PublishFixture("/current_versions.tmpl", c.Fixture);
        // These starting values match no expected row, so an output left unwritten shows up, also
        // when the call fails.
        TPeltoVersions versions{9, 9, 9, 9};
        std::string appVersion = "stale";
        EXPECT_EQ(GetLatestVersions(Refresh(), versions, appVersion), c.Ok);
        EXPECT_EQ(versions, c.Versions);
        EXPECT_EQ(appVersion, c.AppVersion);
    }
}

TEST_F(GetLatestVersionsTest, AnUnreachableOrOversizedListFails) {
    TPeltoVersions versions{9, 9, 9, 9};
    std::string appVersion = "stale";
    EXPECT_FALSE(GetLatestVersions(Refresh(), versions, appVersion)); // not published
    EXPECT_EQ(versions, (TPeltoVersions{0, 0, 0, 0}));
    EXPECT_EQ(appVersion, "");

    // The first line alone would give 5.12. The spaces push the body past the limit by the length
    // of that line, and the zero below shows that no part of an oversized list is used.
    Publish("/current_versions.tmpl",
            "current_version_pelto = \"5.12\";\n" + std::string(CatalogueSizeLimit, ' '));
    EXPECT_FALSE(GetLatestVersions(Refresh(), versions, appVersion));
    EXPECT_EQ(versions[otRegular], 0);
}

} // namespace
} // namespace pelto
