// Resumed downloads from a server that gives validators (Debian's nginx: ETag and
// Last-Modified): a partial file is continued only while the file online is the one it came
// from, as far as a validator kept with it tells.
#include "update/download/DownloadFile.h"
#include "update/download/ServerAccess.h"

#include "foundation/FileUtils.h"
#include "net/http/HttpClient.h"
#include "net/http/ResponseHeader.h"
#include "tests/support/LogMessages.h"
#include "tests/support/MissingTool.h"
#include "tests/support/Nginx.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/WaitUntil.h"
#include "update/download/PartialDownload.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <random>
#include <thread>
#include <utime.h>
#include <vector>

namespace pelto {
namespace {

constexpr size_t FileSize = 100000;
constexpr size_t PartialSize = 60000;

std::time_t ModifiedTime(const std::string& Path) {
    struct stat st {};
    return ::stat(Path.c_str(), &st) == 0 ? st.st_mtim.tv_sec : 0;
}

void SetModifiedTime(const std::string& Path, std::time_t Time) {
    const utimbuf times{Time, Time};
    ASSERT_EQ(::utime(Path.c_str(), &times), 0) << Path;
}

class DownloadFileNginxTest : public test::TempDataFolderTest {
  protected:
    void SetUp() override {
        TempDataFolderTest::SetUp();
        if (!test::Nginx::Installed())
            PELTO_SKIP_MISSING_TOOL() << "nginx is not installed";
        std::mt19937 random(7);
        FContent.resize(FileSize);
        for (char& c : FContent)
            c = static_cast<char>(random());
        FServed = FTemp.WriteFile("site/file.bin", FContent);
        // Put online an hour ago: no download made now has its time by chance.
        SetModifiedTime(FServed, ModifiedTime(FServed) - 3600);
        FLocal = FTemp.Path() + "/local.bin";
    }

    void Serve(const std::string& ServerLines = "") {
        FServer = std::make_unique<test::Nginx>(FTemp.Path() + "/site", ServerLines);
    }
    bool Download() {
        return DownloadFile(FHttp, CurrentServerAccess().Connection, FServer->Url("/file.bin"),
                            FLocal, {}, {}, true)
            .Ok();
    }
    test::NginxRequest LastRequest() const { return FServer->Requests().back(); }

    std::string FContent;
    std::string FServed;
    std::string FLocal;
    std::unique_ptr<test::Nginx> FServer;
    THttpClient FHttp;
};

// nginx's entity tag of a file: its modification time and its length, in hex.
std::string NginxETag(std::time_t Modified, size_t Length) {
    char tag[64];
    std::snprintf(tag, sizeof tag, "\"%lx-%zx\"", static_cast<long>(Modified), Length);
    return tag;
}

TEST_F(DownloadFileNginxTest, APartialFileContinuesOnlyTheFileItCameFrom) {
    const std::time_t served = ModifiedTime(FServed);
    std::string changed = FContent;
    changed.replace(0, 7, "changed");
    const struct {
        const char* Name;
        std::string Validator; // kept beside the partial file; empty: none
        bool ChangeOnline;     // the file online changes at its start, after the partial
        std::string IfRange;   // sent with the transfer
        int Status;            // of the transfer's answer
    } cases[] = {
        {"tagged by this file", NginxETag(served, FileSize), false, NginxETag(served, FileSize),
         206},
        {"dated by this file", HttpDate(served), false, HttpDate(served), 206},
        {"tagged by the file before it changed", NginxETag(served, FileSize), true,
         NginxETag(served, FileSize), 200},
        // A partial file that an older version left: only its tail is checked.
        {"of unknown origin", "", false, "", 206},
        {"with a validator that is none", "\"a\r\nX-Injected: 1\"", false, "", 206},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FTemp.WriteFile("site/file.bin", c.ChangeOnline ? changed : FContent);
        SetModifiedTime(FServed, c.ChangeOnline ? served + 60 : served);
        Serve();
        const std::string partial = PartialDownloadOf(FLocal);
        FTemp.WriteFile("local.bin" + std::string(DownloadPartSuffix),
                        FContent.substr(0, PartialSize));
        if (!c.Validator.empty())
            FTemp.WriteFile("local.bin" + std::string(DownloadPartSuffix) + ValidatorSuffix,
                            c.Validator + "\n");

        EXPECT_TRUE(Download());
        EXPECT_TRUE(test::ReadFile(FLocal) == test::ReadFile(FServed));
        const test::NginxRequest transfer = LastRequest();
        EXPECT_EQ(transfer.Range, "bytes=60000-100000");
        EXPECT_EQ(transfer.IfRange, c.IfRange);
        EXPECT_EQ(transfer.Status, c.Status);
        // Nothing of the download is left beside the file.
        EXPECT_FALSE(FileExists(partial));
        EXPECT_FALSE(FileExists(partial + ValidatorSuffix));
    }
}

// Cut by an abort while the server sends slowly: the validator of the answer was kept before
// its first byte, so the next attempt continues what arrived, asking If-Range with it.
TEST_F(DownloadFileNginxTest, ACutDownloadIsContinuedWithARange) {
    Serve("limit_rate_after 60000; limit_rate 2000;");
    const std::string partial = PartialDownloadOf(FLocal);
    std::thread aborter([this, &partial] {
        test::WaitUntil([&partial] { return FileSizeOf(partial) >= 60000; },
                        std::chrono::seconds(60), std::chrono::milliseconds(1));
        FHttp.Abort();
    });
    EXPECT_FALSE(Download());
    aborter.join();
    const int64_t size = FileSizeOf(partial);
    ASSERT_GT(size, 4 * 8192);
    ASSERT_LT(size, static_cast<int64_t>(FileSize));
    EXPECT_FALSE(FileExists(FLocal));

    Serve();
    EXPECT_TRUE(Download());
    EXPECT_TRUE(test::ReadFile(FLocal) == FContent);
    EXPECT_EQ(LastRequest().Status, 206);
    EXPECT_EQ(LastRequest().Range, "bytes=" + std::to_string(size) + "-100000");
    EXPECT_EQ(LastRequest().IfRange, NginxETag(ModifiedTime(FServed), FileSize));
}

// A validator that cannot be kept costs no download; the log says which and why.
TEST_F(DownloadFileNginxTest, AValidatorThatCannotBeKeptIsLoggedWithItsReason) {
    EnableLog();
    Serve();
    const std::string partial = PartialDownloadOf(FLocal);
    std::filesystem::create_directories(partial + ValidatorSuffix);
    ASSERT_TRUE(Download());
    EXPECT_TRUE(test::ReadFile(FLocal) == FContent);
    const std::vector<std::string> log = test::LogMessages(LogText());
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "Cannot keep the validator of " + partial + ": it cannot be written"),
              log.end())
        << LogText();
}

} // namespace
} // namespace pelto
