#include "net/ServerConfig.h"

#include "net/http/HttpClient.h"
#include "tests/support/ServerSettingsTest.h"
#include "tests/support/VendorServer.h"
#include "update/catalogues/CatalogueFetch.h"
#include "update/download/DownloadAddresses.h"
#include "update/download/DownloadFile.h"
#include "update/download/ServerAccess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pelto {
namespace {

const std::string DefaultWeb = "https://www.halvane.com";

size_t Occurrences(const std::string& Text, const std::string& Part) {
    size_t count = 0;
    for (size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1))
        ++count;
    return count;
}

// A data folder with a log, and no server address from the environment.
class ServerConfigTest : public test::ServerSettingsTest {
  protected:
    void SetUp() override {
        ServerSettingsTest::SetUp();
        EnableLog();
    }
};

TEST_F(ServerConfigTest, TheFileIsReadOncePerPass) {
    WriteConfig("vendor=http://127.0.0.1:1\n");
    EXPECT_EQ(GetServerConfig().Web, "http://127.0.0.1:1");
    WriteConfig("vendor=http://127.0.0.1:2\n");
    EXPECT_EQ(GetServerConfig().Web, "http://127.0.0.1:1");
    ReloadServerConfig();
    EXPECT_EQ(GetServerConfig().Web, "http://127.0.0.1:2");
    std::filesystem::remove(ConfigPath());
    ReloadServerConfig();
    EXPECT_EQ(GetServerConfig().Web, DefaultWeb);
}

TEST_F(ServerConfigTest, WhatIsNotASmallRegularFileCountsAsAbsentAndIsReportedOnce) {
    std::filesystem::create_directories(AppFolder());
    // Each would otherwise be applied, block the program, or fill the memory.
    const struct {
        const char* Name;
        std::function<void(const std::string&)> Make;
        const char* Complaint;
    } cases[] = {
        {"FIFO", [](const std::string& Path) { ::mkfifo(Path.c_str(), 0600); },
         "not a regular file"},
        {"link to /dev/zero", [](const std::string& Path) { ::symlink("/dev/zero", Path.c_str()); },
         "not a regular file"},
        {"folder", [](const std::string& Path) { std::filesystem::create_directory(Path); },
         "not a regular file"},
        {"too large",
         [](const std::string& Path) {
             std::string text = "vendor=http://127.0.0.1:1\n";
             text.resize(MaxServerConfigSize + 1, '#');
             std::FILE* file = std::fopen(Path.c_str(), "wb");
             std::fwrite(text.data(), 1, text.size(), file);
             std::fclose(file);
         },
         "larger than 65536 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove_all(ConfigPath());
        ReloadServerConfig(); // a pass without the file
        std::filesystem::remove(AppFolder() + "/Logs/main.log");
        c.Make(ConfigPath());
        ReloadServerConfig();
        EXPECT_EQ(GetServerConfig().Web, DefaultWeb);
        ReloadServerConfig();
        ReloadServerConfig();
        EXPECT_EQ(Occurrences(LogText(), "Ignored " + ConfigPath() + ": " + c.Complaint), 1u)
            << LogText();
    }
}

// The bounds on slow servers: whole numbers in range, or the defaults; the environment wins.
TEST_F(ServerConfigTest, BoundsOnSlowServersAreWholeNumbersInRange) {
    WriteConfig("refresh_limit=20\nslow_rate=0\nslow_time=5\n");
    ReloadServerConfig();
    TServerConfig config = GetServerConfig();
    EXPECT_EQ(config.RefreshLimit, 20);
    EXPECT_EQ(config.SlowRate, 0);
    EXPECT_EQ(config.SlowTime, 5);

    WriteConfig("refresh_limit=0\nslow_rate=-1\nslow_time=1.5\n");
    ReloadServerConfig();
    config = GetServerConfig();
    EXPECT_EQ(config.RefreshLimit, 180);
    EXPECT_EQ(config.SlowRate, 100);
    EXPECT_EQ(config.SlowTime, 60);
    EXPECT_NE(LogText().find("Ignored setting \"slow_time\" in " + ConfigPath()),
              std::string::npos);

    ::setenv("PELTO_REFRESH_LIMIT", "7", 1);
    EXPECT_EQ(GetServerConfig().RefreshLimit, 7);
    ::unsetenv("PELTO_REFRESH_LIMIT");
}

TEST_F(ServerConfigTest, ALineWithoutKeyIsNotQuoted) {
    WriteConfig("http://anna:s3cret@mirror.local\nweb=http://127.0.0.1:1\nbogus=1\n");
    ReloadServerConfig();
    EXPECT_EQ(GetServerConfig().Web, "http://127.0.0.1:1");
    const std::string log = LogText();
    EXPECT_NE(log.find("Ignored line 1 in " + ConfigPath()), std::string::npos) << log;
    EXPECT_NE(log.find("Ignored setting \"bogus\" in " + ConfigPath()), std::string::npos) << log;
    EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;
}

TEST_F(ServerConfigTest, ReadersOnSeveralThreadsSeeOneWholeFile) {
    WriteConfig("vendor=http://127.0.0.1:1\n");
    // Read before the readers start: the file is rewritten in place below, and a first read
    // of a half-written file would see the defaults, which is not what this is about.
    ReloadServerConfig();
    std::vector<std::thread> readers;
    std::atomic<int> torn{0};
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&torn] {
            for (int i = 0; i < 300; ++i) {
                const TServerConfig config = GetServerConfig();
                if (config.Web != config.FlarmNet)
                    ++torn;
            }
        });
    for (int i = 0; i < 100; ++i) {
        WriteConfig(i % 2 ? "vendor=http://127.0.0.1:1\n" : "vendor=http://127.0.0.1:2\n");
        ReloadServerConfig();
    }
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(torn.load(), 0);
}

// Addresses with a login, through the environment and the file; the servers fail, so
// their addresses reach the log.
TEST_F(ServerConfigTest, FailedRequestsLogTheAddressWithoutItsLogin) {
    test::VendorServer server;
    server.AddFault("/*", "status=500");
    const std::string hostPort = server.Url().substr(std::string("http://").size());
    const struct {
        const char* Where;
        std::string Value;
        const char* Secret;
    } cases[] = {
        {"environment", "http://anna:s3cret@" + hostPort, "s3cret"},
        {"file", "http://anna:s3cret@" + hostPort, "s3cret"},
        {"file, unencoded '/'", "http://anna:pa/ss@" + hostPort, "pa/ss"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Where);
        std::filesystem::remove(AppFolder() + "/Logs/main.log");
        if (std::string(c.Where) == "environment") {
            ::setenv("PELTO_VENDOR_URL", c.Value.c_str(), 1);
        } else {
            ::unsetenv("PELTO_VENDOR_URL");
            WriteConfig("vendor=" + c.Value + "\n");
        }
        ReloadServerConfig();
        EXPECT_FALSE(FetchCatalogue(CatalogueFetchFor(GetServerConfig()),
                                    GetVersionListUrl(GetServerConfig())));
        THttpClient http;
        EXPECT_FALSE(DownloadFile(http, CurrentServerAccess().Connection,
                                  GetFlarmFileUrl(GetServerConfig(), "20240601.fln"),
                                  FTemp.Path() + "/x.fln", nullptr, nullptr, false));
        const std::string log = LogText();
        EXPECT_NE(log.find("Fetch of http://"), std::string::npos) << log;
        EXPECT_NE(log.find("Download of http://"), std::string::npos) << log;
        EXPECT_EQ(log.find(c.Secret), std::string::npos) << log;
        EXPECT_EQ(log.find("anna"), std::string::npos) << log;
    }
}

} // namespace
} // namespace pelto
