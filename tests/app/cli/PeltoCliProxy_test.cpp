// The command-line front end behind a proxy that asks for a login (Debian's tinyproxy with
// BasicAuth): catalogues and downloads go through it once the configured login is given,
// over http and over https through CONNECT.
#include "foundation/FileUtils.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LoginProxy.h"
#include "tests/support/MissingTool.h"
#include "tests/support/PeltoCliRun.h"
#include "tests/support/PeltoDrives.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/TestCertificate.h"
#include "tests/support/VendorServer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace pelto::test {
namespace {

constexpr const char* ProxyUser = "pilot";
constexpr const char* ProxyPassword = "Gl1der-pw";

class PeltoCliProxyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!PeltoCliBuilt())
            GTEST_SKIP() << "pelto-cli was not built (a core-only build)";
        if (!LoginProxy::Installed())
            PELTO_SKIP_MISSING_TOOL() << "tinyproxy is not installed";
        FProxy = std::make_unique<LoginProxy>(ProxyUser, ProxyPassword);
        FDrive.Install(otRegular);
    }

    // A full update of the drive from VendorUrl through the proxy with Password.
    CliResult Update(const std::string& VendorUrl, const std::string& Password,
                     std::map<std::string, std::string> Environment = {}) {
        Environment.insert({{"http_proxy", FProxy->Address(ProxyUser, Password)},
                            {"HTTP_PROXY", ""},
                            {"no_proxy", ""},
                            {"NO_PROXY", ""}});
        return RunPeltoCli("--once --update", FHome.Path(), VendorUrl, FDrive.Path(), Environment);
    }

    void ExpectUpdated(const CliResult& Run) const {
        EXPECT_EQ(Run.Status, 0) << Run.Output << Run.Errors;
        EXPECT_EQ(ReadFile(FDrive.Path() + "/UpdatePelto.exe"),
                  ReadFile(VendorServer::DemoContentFolder() + "/pelto/UpdatePelto.exe"));
        EXPECT_EQ(ReadFile(FDrive.Path() + "/Radar/20240601.fln"),
                  ReadFile(VendorServer::DemoContentFolder() + "/files/20240601.fln"));
        EXPECT_TRUE(
            FileExists(FDrive.Path() + "/Airfields and Airspace/Soarix Cloud/Alps_2024-06-01.cub"));
        EXPECT_NE(Run.Output.find("software: installed, restart the device, airspace: up to date, "
                                  "flarm: up to date"),
                  std::string::npos)
            << Run.Output;
    }

    TempFolder FHome;
    PeltoDriveFolder FDrive;
    std::unique_ptr<LoginProxy> FProxy;
};

TEST_F(PeltoCliProxyTest, CataloguesAndDownloadsOverHttpGiveTheLogin) {
    VendorServer server;
    ExpectUpdated(Update(server.Url(), ProxyPassword));
    // Every request went through the proxy, which asked for the login first.
    EXPECT_NE(FProxy->Log().find("Established connection"), std::string::npos) << FProxy->Log();
    EXPECT_FALSE(server.Requests().empty());
}

TEST_F(PeltoCliProxyTest, CataloguesAndDownloadsOverHttpsThroughConnectGiveTheLogin) {
    const TestCertificate certificate;
    VendorServer server(certificate);
    ExpectUpdated(
        Update(server.TlsUrl(), ProxyPassword, {{"PELTO_CA_FILE", certificate.CertFile()}}));
    EXPECT_NE(FProxy->Log().find("CONNECT 127.0.0.1:" + std::to_string(PortOf(server.TlsUrl()))),
              std::string::npos)
        << FProxy->Log();
}

// A wrong login is a refusal: nothing reaches the device, and the run says so.
TEST_F(PeltoCliProxyTest, AWrongLoginUpdatesNothing) {
    VendorServer server;
    const CliResult run = Update(server.Url(), std::string(ProxyPassword) + "x");
    EXPECT_NE(run.Status, 0) << run.Output;
    EXPECT_FALSE(FileExists(FDrive.Path() + "/UpdatePelto.exe"));
    EXPECT_FALSE(FileExists(FDrive.Path() + "/Radar/20240601.fln"));
    EXPECT_TRUE(server.Requests().empty());
}

} // namespace
} // namespace pelto::test
