/*
 * Checks the path from server settings to download addresses. GetServerConfig combines the
 * built-in defaults, the settings file and the environment, and the address functions append fixed
 * paths and escaped file names to the server they need. IsSafeServerFileName, tested last, decides
 * which names from a server may be used locally.
 */
#include "update/download/DownloadAddresses.h"

#include "net/ServerConfig.h"
#include "tests/support/ServerSettingsTest.h"
#include "tests/support/platform/Environment.h"
#include "update/download/ServerFileName.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace pelto {
namespace {

using DownloadAddressesTest = test::ServerSettingsTest;

TEST_F(DownloadAddressesTest, BuiltInDefaultsAreHttps) {
    const TServerConfig config = GetServerConfig();
    for (const std::string& address :
         {config.Web, config.Cache, config.Download, config.Download2, config.FlarmNet})
        EXPECT_EQ(address.rfind("https://", 0), 0u) << address;
}

// The vendor line sets all server addresses at once and loses its trailing slash; the later cache
// line then replaces just its own. The ftp address is ignored, so FlarmNet keeps the vendor's
// value, and a line without an equals sign does no harm.
TEST_F(DownloadAddressesTest, FileThenEnvironmentOverrideTheDefaults) {
    WriteConfig("# servers\ncafile = /etc/mirror-ca.pem\nvendor = http://127.0.0.1:1/\n"
                "cache=http://127.0.0.1:2\nflarmnet=ftp://elsewhere\nnonsense\n");
    TServerConfig config = GetServerConfig();
    EXPECT_EQ(config.CaFile, "/etc/mirror-ca.pem"); // kept by the later "vendor" line
    EXPECT_EQ(config.Web, "http://127.0.0.1:1");
    EXPECT_EQ(config.Cache, "http://127.0.0.1:2");
    EXPECT_EQ(config.FlarmNet, "http://127.0.0.1:1"); // the bad value is ignored

    test::SetVariable("PELTO_VENDOR_URL", "http://127.0.0.1:3");
    test::SetVariable("PELTO_DOWNLOAD2_URL", "http://127.0.0.1:4/");
    test::SetVariable("PELTO_WEB_URL", "not an address");
    // The vendor variable outranks even the file's own cache line, so Cache moves from port 2 to
    // port 3. A variable for one server outranks the vendor variable, but the invalid
    // PELTO_WEB_URL is ignored and Web stays on port 3.
    config = GetServerConfig();
    EXPECT_EQ(config.Web, "http://127.0.0.1:3");
    EXPECT_EQ(config.Cache, "http://127.0.0.1:3");
    EXPECT_EQ(config.Download2, "http://127.0.0.1:4");
    test::SetVariable("PELTO_CA_FILE", "/tmp/other.pem");
    EXPECT_EQ(GetServerConfig().CaFile, "/tmp/other.pem");
}

TEST_F(DownloadAddressesTest, FixedPathsOnTheirServers) {
    // Five different hosts make an address built on the wrong server show up.
    WriteConfig("web=http://w\ncache=http://c\ndownload=http://d\ndownload2=http://e\n"
                "flarmnet=http://f\n");
    const TServerConfig servers = GetServerConfig();
    EXPECT_EQ(GetVersionListUrl(servers), "http://w/current_versions.tmpl");
    EXPECT_EQ(GetAirspaceCatalogueUrl(servers), "http://c/airspace/airspaces.txt");
    EXPECT_EQ(GetFlarmPageUrl(servers), "http://f/files/lxfile.php");
    EXPECT_EQ(GetAirspaceUrl(servers, "Alps_2013-06-01.cub"),
              "http://c/airspace/Alps_2013-06-01.cub");
    EXPECT_EQ(GetAirspaceUrl(servers, "Alps North_2013-06-01.cub"),
              "http://c/airspace/Alps%20North_2013-06-01.cub");
    EXPECT_EQ(GetFlarmFileUrl(servers, "20130601.fln"), "http://f/files/20130601.fln");
    EXPECT_EQ(GetMapUrl(servers, "Europe.cit"), "http://e/cit/Pelto6/Europe.cit");
    EXPECT_EQ(GetUpdaterUrl(servers, otRegular), "http://d/pelto/UpdatePelto.exe");
    EXPECT_EQ(GetUpdaterUrl(servers, otPara3), "http://d/pelto3/UpdatePelto.exe");
    EXPECT_EQ(GetUpdaterUrl(servers, otIGC), "http://d/peltoigc/UpdatePelto.exe");
    EXPECT_EQ(GetUpdaterUrl(servers, otUnknown), "");
    // Names from a server never change the path they land in.
    EXPECT_EQ(GetAirspaceUrl(servers, "../current_versions.tmpl"), "");
    EXPECT_EQ(GetFlarmFileUrl(servers, "a/b.fln"), "");
    // An escaped ? or # stays part of the file name instead of starting a query or a fragment.
    EXPECT_EQ(GetMapUrl(servers, "x?y#z"), "http://e/cit/Pelto6/x%3Fy%23z");
}

// Two points in a row are refused anywhere, even in x..y, and so are both slashes and control
// characters. The explicit length 3 is needed because a plain C string would end at the zero byte
// and test just "a".
TEST(ServerFileNameTest, WhatMayBecomeALocalName) {
    const struct {
        std::string Name;
        bool Safe;
    } cases[] = {
        {"Alps_2013-06-01.cub", true},
        {"20130601.fln", true},
        {"Europe.cit", true},
        {"Zürich_2013-06-01.cub", true},
        {"", false},
        {".", false},
        {"..", false},
        {" . ", false},
        {"a/b", false},
        {"a\\b", false},
        {"x..y", false},
        {"a\tb", false},
        {std::string("a\0b", 3), false},
        {"a\x7f", false},
        {"/etc/passwd", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSafeServerFileName(c.Name), c.Safe) << c.Name;
}

} // namespace
} // namespace pelto
