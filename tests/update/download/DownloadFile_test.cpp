/*
 * Runs whole downloads against a test server that misbehaves on request, and checks the local
 * file, the reported outcome and the exact requests sent. Data arrives in a partial file beside
 * the target, and the target itself appears or changes only after success. A resume first asks for
 * the length with HEAD, then compares blocks from the end of the local data with ranged GETs, and
 * finally fetches the rest from the first offset it can rely on. Many expectations depend on that
 * order, since faults are aimed at one particular request of the sequence.
 */
#include "tests/support/WaitUntil.h"
#include "update/download/DownloadFile.h"
#include "update/download/ServerAccess.h"

#include "foundation/FileUtils.h"
#include "net/http/HttpClient.h"
#include "tests/support/LocalPort.h"
#include "tests/support/LogMessages.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/VendorServer.h"
#include "update/download/IsFileComplete.h"
#include "update/download/PartialDownload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <thread>

namespace pelto {
namespace {

// Expected ranges follow from this size and blocks of 8192 bytes: the last block of the full file
// is 91808-99999. A resuming request names 100000 as its end, one past the last byte, which HTTP
// lets a server cut to the real end.
constexpr size_t FileSize = 100000;

class DownloadFileTest : public test::TempDataFolderTest {
  protected:
    void SetUp() override {
        TempDataFolderTest::SetUp();
        EnableLog();
        // A fixed seed gives the same bytes in each run, and random content keeps one block from
        // passing for another.
        std::mt19937 random(42);
        FContent.resize(FileSize);
        for (char& c : FContent)
            c = static_cast<char>(random());
        FTemp.WriteFile("site/file.bin", FContent);
        // The server takes the site folder when it is made, so it can be created only here, after
        // the base class has set up the temporary folder.
        FServer = std::make_unique<test::VendorServer>(FTemp.Path() + "/site");
        FLocal = FTemp.Path() + "/local.bin";
    }

    bool Download(bool Resume, const std::string& Path = "/file.bin") {
        // Cleared so that the expectations on percents and ends see the latest attempt alone.
        FPercents.clear();
        FEnds.clear();
        return DownloadFile(
                   FHttp, CurrentServerAccess().Connection, FServer->Url(Path), FLocal,
                   [this](TObject* Sender, uint8_t Percent, double TimeLeft, double Rate) {
                       EXPECT_NE(Sender, nullptr);
                       FPercents.push_back(Percent);
                       FRates.push_back(Rate);
                       FTimesLeft.push_back(TimeLeft);
                   },
                   [this](TObject*, bool Success) { FEnds.push_back(Success); }, Resume)
            .Ok();
    }

    void WriteLocal(const std::string& Content) { FTemp.WriteFile("local.bin", Content); }
    std::string Local() const { return test::ReadFile(FLocal); }
    // What a download that did not end well left for a resume.
    std::string Partial() const { return test::ReadFile(PartialDownloadOf(FLocal)); }
    std::vector<std::string> Requests() const { return FServer->Requests(); }
    std::string LastRequest() const { return Requests().back(); }
    std::vector<std::string> Log() const { return test::LogMessages(LogText()); }

    std::string FContent;
    std::string FLocal;
    std::unique_ptr<test::VendorServer> FServer;
    // Shared by the attempts of a test, so a resume runs on the same client as the download that
    // failed before it.
    THttpClient FHttp;
    std::vector<int> FPercents;
    std::vector<double> FRates;
    std::vector<double> FTimesLeft;
    std::vector<bool> FEnds;
};

TEST_F(DownloadFileTest, DownloadsTheWholeFileWithProgress) {
    EXPECT_TRUE(Download(false));
    EXPECT_EQ(Local(), FContent);
    ASSERT_FALSE(FPercents.empty());
    EXPECT_EQ(FPercents.back(), 100);
    EXPECT_TRUE(std::is_sorted(FPercents.begin(), FPercents.end()));
    // The rate is worked out from the bytes before the current block, as in the tracker's own
    // tests.
    EXPECT_EQ(FRates.front(), 0); // nothing was received before the first block
    EXPECT_EQ(FEnds, std::vector<bool>{true});
    // The dash stands for a request without a Range header. Without Resume there is no HEAD and no
    // block comparison, just this one GET.
    EXPECT_EQ(Requests(), std::vector<std::string>{"GET /file.bin -"});
}

TEST_F(DownloadFileTest, WithoutContentLengthTheFileStillArrives) {
    FServer->AddFault("/file.bin", "no_length=1");
    EXPECT_TRUE(Download(false));
    EXPECT_EQ(Local(), FContent);
    EXPECT_EQ(FPercents.back(), 0); // the length stays unknown
}

TEST_F(DownloadFileTest, FailuresReportFalseToCallerAndListeners) {
    // The two error statuses bring no part of the file, while the cut one may leave up to 5000
    // bytes of it in the partial file.
    const std::string cases[] = {"status=404", "status=500", "cut=5000"};
    for (const std::string& fault : cases) {
        SCOPED_TRACE(fault);
        FServer->Clear();
        FServer->AddFault("/file.bin", fault + "&times=1");
        EXPECT_FALSE(Download(false));
        EXPECT_EQ(FEnds, std::vector<bool>{false});
        EXPECT_LE(Partial().size(), 5000u);
        EXPECT_FALSE(FileExists(FLocal));
    }
    // The target's folder does not exist, so no file can be opened there. Null listeners must be
    // accepted on this path as well.
    EXPECT_FALSE(DownloadFile(FHttp, CurrentServerAccess().Connection, FServer->Url("/file.bin"),
                              FTemp.Path() + "/no/folder/x", nullptr, nullptr, false));
}

// The caller acts on what failed: a file the server lacks, a server that failed, no
// connection, a local folder that cannot take the file.
TEST_F(DownloadFileTest, AFailureSaysWhatFailed) {
    // A free port has no listener, so the connection itself fails before any HTTP status exists.
    const std::string closed = "http://127.0.0.1:" + std::to_string(test::FreePort());
    const struct {
        const char* Name;
        std::string Url;
        std::string Local;
        EFailure Code;
        const char* Reason;
    } cases[] = {
        {"404", FServer->Url("/missing.bin"), FLocal, EFailure::NotFound, "HTTP status 404"},
        {"500", FServer->Url("/broken.bin"), FLocal, EFailure::Server, "HTTP status 500"},
        {"no server", closed + "/file.bin", FLocal, EFailure::Network, "Download of"},
        {"no folder", FServer->Url("/file.bin"), FTemp.Path() + "/no/folder/x", EFailure::LocalFile,
         "no/folder/x"},
    };
    // Set without a times limit, because a resuming download sends more than one kind of request
    // and the failure must not depend on which one meets it.
    FServer->AddFault("/broken.bin", "status=500");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TStatus outcome = DownloadFile(FHttp, CurrentServerAccess().Connection, c.Url,
                                             c.Local, nullptr, nullptr, true);
        ASSERT_FALSE(outcome);
        // Comparing names instead of codes makes a failing expectation print which failure came
        // back.
        EXPECT_EQ(FailureName(outcome.Code()), std::string(FailureName(c.Code)));
        EXPECT_NE(outcome.Reason().find(c.Reason), std::string::npos) << outcome.Reason();
    }
}

// A resumed download asks for the resource's length once, whatever it compares: its own
// partial file, the file an older version wrote in place, both, or nothing at all.
TEST_F(DownloadFileTest, AResumeAsksForTheLengthOnce) {
    const std::string partial = PartialDownloadOf(FLocal);
    std::string damaged = FContent.substr(0, 60000);
    // One changed byte in every 4096 puts damage into each 8192-byte block wherever it begins, and
    // XOR with a non-zero value is sure to change the byte. No comparison can succeed.
    for (size_t i = 0; i < damaged.size(); i += 4096)
        damaged[i] ^= 0x55;
    const struct {
        const char* Name;
        std::string Partial; // empty: none
        std::string Local;   // empty: none
    } cases[] = {
        {"nothing yet", "", ""},
        {"a partial file", FContent.substr(0, 60000), ""},
        {"a file written in place", "", FContent.substr(0, 60000)},
        {"a partial file that matches nothing, and one in place", damaged,
         FContent.substr(0, 70000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The case before left a complete file here, which would merely be checked, so both files
        // go before the new ones are laid out.
        std::filesystem::remove(FLocal);
        std::filesystem::remove(partial);
        if (!c.Partial.empty())
            FTemp.WriteFile("local.bin" + std::string(DownloadPartSuffix), c.Partial);
        if (!c.Local.empty())
            WriteLocal(c.Local);
        // The HEAD requests are counted per case, so those of the case before must be gone.
        FServer->Clear();
        EXPECT_TRUE(Download(true));
        EXPECT_EQ(Local(), FContent);
        const std::vector<std::string> requests = Requests();
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test.
        EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                                [](const std::string& r) { return r.rfind("HEAD ", 0) == 0; }),
                  1)
            << ::testing::PrintToString(requests);
    }
}

// What a hostile or misconfigured server may answer instead of the file.
std::string ErrorPage(const char* Status) {
    // The fault is a list of fields joined by ampersands, so the page is encoded to travel as the
    // value of one field.
    return std::string("status=") + Status +
           "&body=" + test::UrlEncode("<html><body>" + std::string(Status) + "</body></html>");
}

TEST_F(DownloadFileTest, OnlyTheFileItselfCountsAsDownloaded) {
    // The later cases take away one clue after another: the portal answers with status 200, then
    // also declares its page a plain file, and at last hides the html tag behind a byte order
    // mark, a blank and an XML declaration. Only the start of the body gives that one away.
    const struct {
        const char* Name;
        std::string Fault;
    } cases[] = {
        {"401 with a page", ErrorPage("401")},
        {"407 with a page", ErrorPage("407")},
        {"302 without Location", ErrorPage("302")},
        {"304", "status=304"},
        {"204", "status=204"},
        {"206 to a request without a range", "partial_always=1"},
        {"206 from elsewhere without a range", "partial_always=1&range_start=1000"},
        {"200 with a captive portal's page", "portal=1"},
        {"200 with a portal's page called a file", "portal=1&type=application/octet-stream"},
        {"200 with an XHTML page called a file",
         "portal=1&type=application/octet-stream&body=" +
             test::UrlEncode("\xEF\xBB\xBF <?xml version=\"1.0\"?>\n<html><body>Log in")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FServer->Clear();
        // With Resume off this content is never compared or continued; it is there to show that a
        // refused answer does not replace it.
        WriteLocal("the previous download");
        FServer->AddFault("/file.bin", c.Fault);
        EXPECT_FALSE(Download(false));
        EXPECT_EQ(FEnds, std::vector<bool>{false});
        // Nothing a later step could take for the file: the previous download stays whole,
        // and nothing of the answer is kept.
        EXPECT_EQ(Local(), "the previous download");
        EXPECT_FALSE(FileExists(PartialDownloadOf(FLocal)));
    }
}

TEST_F(DownloadFileTest, AResumeKeepsOnlyWhatTheServerReallySent) {
    // Above 32768 bytes, so its blocks are compared. The check reads 51808-59999 and the transfer
    // then asks from 60000.
    const std::string partial = FContent.substr(0, 60000);
    const struct {
        const char* Name;
        std::string Fault; // for the resuming GET
        size_t Kept;       // genuine bytes left for the next resume
    } cases[] = {
        {"401 with a page", ErrorPage("401"), partial.size()},
        {"304", "status=304", partial.size()},
        {"206 short of the announced total", "range_length=1000", partial.size() + 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FServer->Clear();
        WriteLocal(partial);
        // The first GET is the block comparison; skip=1 lets it pass, so the fault hits the
        // resuming GET alone, and times=1 leaves the next attempt undisturbed.
        FServer->AddFault("/file.bin", c.Fault + "&method=GET&skip=1&times=1");
        EXPECT_FALSE(Download(true));
        EXPECT_EQ(FEnds, std::vector<bool>{false});
        // A partial file shorter than Kept fails here too, since substr then returns fewer bytes.
        // For the short 206 that means 61000 bytes: the 60000 from before and the 1000 that
        // arrived.
        EXPECT_EQ(Partial().substr(0, c.Kept), FContent.substr(0, c.Kept));
        // The next attempt completes it.
        EXPECT_TRUE(Download(true));
        EXPECT_EQ(Local(), FContent);
    }
}

TEST_F(DownloadFileTest, ACutDownloadResumesWhereItStoppedAndEndsIdentical) {
    FServer->AddFault("/file.bin", "cut=60000&times=1");
    EXPECT_FALSE(Download(false));
    const size_t partial = Partial().size();
    // A file of four blocks or less would start again from 0, and the range expected below would
    // not hold.
    ASSERT_GT(partial, 4u * 8192u);
    EXPECT_TRUE(Download(true));
    EXPECT_EQ(Local(), FContent);
    // The last block matched, so the transfer goes on exactly at the partial file's length.
    EXPECT_EQ(LastRequest(), "GET /file.bin bytes=" + std::to_string(partial) + "-100000");
    // Resumed at the old length: percent never counts from 0.
    EXPECT_GE(FPercents.front(), static_cast<int>(partial * 100 / FileSize));
    EXPECT_EQ(FPercents.back(), 100);
}

TEST_F(DownloadFileTest, ACompleteFileIsOnlyChecked) {
    WriteLocal(FContent);
    EXPECT_TRUE(Download(true));
    // The length agrees and the last 8192 bytes are compared once. No transfer follows, hence no
    // progress call, yet the end is still reported as a success.
    EXPECT_EQ(Requests(),
              (std::vector<std::string>{"HEAD /file.bin -", "GET /file.bin bytes=91808-99999"}));
    EXPECT_TRUE(FPercents.empty());
    EXPECT_EQ(FEnds, std::vector<bool>{true});
    EXPECT_EQ(Log().back(), "File is complete");
}

TEST_F(DownloadFileTest, WhereTheResumeStarts) {
    std::string damagedTail = FContent.substr(0, 60000);
    // Only the block 51808-59999 is damaged. The one before it matches, so the resume starts at
    // its end, 60000 - 8192 = 51808.
    std::fill(damagedTail.end() - 100, damagedTail.end(), 'x');
    std::string damagedEverywhere = FContent.substr(0, 60000);
    for (size_t i = 0; i < damagedEverywhere.size(); i += 4096)
        damagedEverywhere[i] ^= 0x55;
    // A start at 0 has three causes here: 32768 bytes are too few to compare, no compared block
    // matches, or the local file has 100004 bytes and so cannot be a beginning of the resource.
    const struct {
        const char* Name;
        std::string Local;
        std::string ResumeRange;
    } cases[] = {
        {"small file: no block compared", FContent.substr(0, 32768), "bytes=0-100000"},
        {"damaged last block", damagedTail, "bytes=51808-100000"},
        {"no block matches", damagedEverywhere, "bytes=0-100000"},
        {"longer than the resource", FContent + "tail", "bytes=0-100000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FServer->Clear();
        WriteLocal(c.Local);
        EXPECT_TRUE(Download(true));
        EXPECT_EQ(Local(), FContent);
        EXPECT_EQ(LastRequest(), "GET /file.bin " + c.ResumeRange);
    }
}

TEST_F(DownloadFileTest, ARangeIgnoringServerNeverCorruptsTheFile) {
    // In the second case the block comparison succeeds and the whole file then answers the request
    // from 60000; appending it would make 160000 bytes. In the third the data begins at 1000, and
    // writing it at 60000 would shift it.
    const struct {
        const char* Name;
        const char* Fault;
    } cases[] = {
        {"ranges ignored throughout", "ignore_range=1"},
        {"whole file sent to the resuming GET", "ignore_range=1&method=GET&skip=1"},
        {"resuming GET answered from another offset", "range_start=1000&method=GET&skip=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FServer->Clear();
        WriteLocal(FContent.substr(0, 60000));
        FServer->AddFault("/file.bin", c.Fault);
        EXPECT_TRUE(Download(true));
        EXPECT_EQ(Local(), FContent);
        // Counting the old 60000 bytes on top of a whole transfer would give 160 percent.
        EXPECT_LE(FPercents.back(), 100);
    }
}

TEST_F(DownloadFileTest, ARedirectSeenByTheCheckIsFollowedDirectly) {
    WriteLocal(FContent.substr(0, 60000));
    EXPECT_TRUE(Download(true, "/redirect/1/file.bin"));
    EXPECT_EQ(Local(), FContent);
    const auto requests = Requests();
    // The lines below index the list, so a shorter one must end the test here.
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(requests[0], "HEAD /redirect/1/file.bin -");
    EXPECT_EQ(requests[1], "HEAD /file.bin -");
    // Everything after the check asks the target itself.
    for (size_t i = 2; i < requests.size(); ++i)
        EXPECT_EQ(requests[i].find("/redirect/"), std::string::npos) << requests[i];
    // The client keeps the target's address after the download, not the one the caller passed.
    EXPECT_EQ(FHttp.URL, FServer->Url("/file.bin"));
}

// A second download of the same file while the first still writes it (the window and
// pelto-cli at once) fails at once and leaves the first one's file alone.
TEST_F(DownloadFileTest, ASecondDownloadOfTheSameFileLeavesTheFirstAlone) {
    // Limited to GET so that the HEAD of the resume does not use up the single fault. The stall
    // holds the transfer open for 1.5 s, the time in which the second download has to try.
    FServer->AddFault("/file.bin", "stall_after=20000&stall_ms=1500&method=GET&times=1");
    bool first = false;
    std::thread downloading([this, &first] { first = Download(true); });
    const bool writing =
        test::WaitUntil([this] { return FileSizeOf(PartialDownloadOf(FLocal)) >= 20000; },
                        std::chrono::seconds(60), std::chrono::milliseconds(1));
    // EXPECT and not ASSERT: returning early would destroy a thread that has not been joined, and
    // that ends the whole program.
    EXPECT_TRUE(writing);
    THttpClient other;
    if (writing) {
        // Null listeners keep the second download from touching the fixture's vectors, which the
        // first one fills on its own thread.
        EXPECT_FALSE(DownloadFile(other, CurrentServerAccess().Connection,
                                  FServer->Url("/file.bin"), FLocal, nullptr, nullptr, true));
    }
    // The join also makes it valid to read first, which the other thread writes.
    downloading.join();
    EXPECT_TRUE(first);
    EXPECT_EQ(Local(), FContent);
    EXPECT_FALSE(FileExists(PartialDownloadOf(FLocal)));
}

TEST_F(DownloadFileTest, AnAbortFromAnotherThreadFailsAndKeepsThePartialFile) {
    // The stall of 10 s is much longer than the abort needs, so the transfer cannot end by itself
    // first.
    FServer->AddFault("/file.bin", "stall_after=20000&stall_ms=10000&times=1");
    std::thread aborter([this] {
        // Aborted within the stall, once what came before it is written.
        test::WaitUntil([this] { return FileSizeOf(PartialDownloadOf(FLocal)) >= 20000; },
                        std::chrono::seconds(60), std::chrono::milliseconds(1));
        FHttp.Abort();
    });
    EXPECT_FALSE(Download(false));
    aborter.join();
    EXPECT_EQ(FEnds, std::vector<bool>{false});
    // All that came before the stall is kept, byte for byte, ready for a resume.
    EXPECT_EQ(Partial(), FContent.substr(0, 20000));
}

TEST_F(DownloadFileTest, TheCompletenessTestLogsEachComparedBlock) {
    // The x bytes fill the block 51808-59999 and reach into 43616-51807, so both blocks compared
    // fail although the first 50000 bytes are genuine.
    WriteLocal(FContent.substr(0, 50000) + std::string(10000, 'x'));
    // Starts at -1 so that the 0 expected below proves the call has set it.
    int64_t validSize = -1;
    EXPECT_FALSE(IsFileComplete(FHttp, CurrentServerAccess().Connection, FServer->Url("/file.bin"),
                                FLocal, validSize, 2));
    EXPECT_EQ(validSize, 0);
    const auto log = Log();
    // The log begins with this call, so its first nine messages are those up to the end of the
    // first block's request.
    const std::vector<std::string> head(log.begin(), log.begin() + 9);
    EXPECT_EQ(head, (std::vector<std::string>{
                        "File " + FLocal, "Online size 100000", "Offline size 60000",
                        "File stream opened", "Buffer 1 check start", "ContentRangeBegin=51808",
                        "ContentRangeEnd=59999", "Start request", "End request"}));
    EXPECT_EQ(std::count(log.begin(), log.end(), "Hash is not equal"), 2);
    EXPECT_EQ(log.back(), "File is not complete");
    // Binary blocks never break a log line.
    for (const auto& line : log)
        EXPECT_EQ(line.find('\n'), std::string::npos);
}

TEST_F(DownloadFileTest, TheCompletenessTestPassesRequestErrorsOn) {
    WriteLocal(FContent);
    // HEAD still succeeds; the error meets the GET that compares the block. Without a times limit
    // it also hits the download further down.
    FServer->AddFault("/file.bin", "status=503&method=GET");
    int64_t validSize = -1;
    EXPECT_THROW((void)IsFileComplete(FHttp, CurrentServerAccess().Connection,
                                      FServer->Url("/file.bin"), FLocal, validSize, 1),
                 EHttpError);
    // Inside a download the same failure is a plain false.
    EXPECT_FALSE(Download(true));
    // The listeners hear of the failure as well, and the complete local file stays as it was,
    // since nothing showed it to be wrong.
    EXPECT_EQ(FEnds, std::vector<bool>{false});
    EXPECT_EQ(Local(), FContent);
}

} // namespace
} // namespace pelto
