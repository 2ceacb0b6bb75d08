// Resumed downloads from a server that names its files' modification times (Debian's nginx):
// a partial file is continued only while the file online is the one it came from.
#include "update/DownloadFile.h"

#include "foundation/FileUtils.h"
#include "tests/support/MissingTool.h"
#include "tests/support/Nginx.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/WaitUntil.h"
#include "update/http/HttpClient.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <random>
#include <thread>
#include <utime.h>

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
    bool Download() { return DownloadFile(FHttp, FServer->Url("/file.bin"), FLocal, {}, {}, true); }
    test::NginxRequest LastRequest() const { return FServer->Requests().back(); }

    std::string FContent;
    std::string FServed;
    std::string FLocal;
    std::unique_ptr<test::Nginx> FServer;
    THttpClient FHttp;
};

TEST_F(DownloadFileNginxTest, APartialFileContinuesOnlyTheFileItCameFrom) {
    const std::time_t served = ModifiedTime(FServed);
    std::string changed = FContent;
    changed.replace(0, 7, "changed");
    const struct {
        const char* Name;
        std::time_t PartialTime; // the partial file's modification time
        bool ChangeOnline;       // the file online changes at its start, after the partial
        int Status;              // of the transfer's answer
    } cases[] = {
        {"from this file", served, false, 206},
        {"from the file before it changed", served, true, 200},
        // A partial file that a killed program left: its time is that of its last write.
        {"of unknown origin", served + 3600, false, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FTemp.WriteFile("site/file.bin", c.ChangeOnline ? changed : FContent);
        SetModifiedTime(FServed, c.ChangeOnline ? served + 60 : served);
        Serve();
        FTemp.WriteFile("local.bin", FContent.substr(0, PartialSize));
        SetModifiedTime(FLocal, c.PartialTime);

        EXPECT_TRUE(Download());
        EXPECT_TRUE(test::ReadFile(FLocal) == test::ReadFile(FServed));
        const test::NginxRequest transfer = LastRequest();
        EXPECT_EQ(transfer.Range, "bytes=60000-100000");
        EXPECT_FALSE(transfer.IfRange.empty());
        EXPECT_EQ(transfer.Status, c.Status);
        // The whole file now carries the time of the file online.
        EXPECT_EQ(ModifiedTime(FLocal), ModifiedTime(FServed));
    }
}

// Cut by an abort while the server sends slowly: what arrived carries the server's time, so
// the next attempt continues it.
TEST_F(DownloadFileNginxTest, ACutDownloadIsContinuedWithARange) {
    Serve("limit_rate_after 60000; limit_rate 2000;");
    std::thread aborter([this] {
        test::WaitUntil([this] { return FileSizeOf(FLocal) >= 60000; }, std::chrono::seconds(60),
                        std::chrono::milliseconds(1));
        FHttp.Abort();
    });
    EXPECT_FALSE(Download());
    aborter.join();
    const int64_t partial = FileSizeOf(FLocal);
    ASSERT_GT(partial, 4 * 8192);
    ASSERT_LT(partial, static_cast<int64_t>(FileSize));
    EXPECT_EQ(ModifiedTime(FLocal), ModifiedTime(FServed));

    Serve();
    EXPECT_TRUE(Download());
    EXPECT_TRUE(test::ReadFile(FLocal) == FContent);
    EXPECT_EQ(LastRequest().Status, 206);
    EXPECT_EQ(LastRequest().Range, "bytes=" + std::to_string(partial) + "-100000");
}

} // namespace
} // namespace pelto
