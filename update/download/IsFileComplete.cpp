/*
 * Finds out how much of a local file can be kept, by comparing its last blocks with the same byte
 * ranges of the resource. A HEAD request gives the length and leaves a redirect's target in the
 * client's URL, which the ranged requests then use, so ResourceLength has to run first on the same
 * client. Blocks are fetched from the end of the file backwards until the hashes of one pair
 * agree, and the end of that block becomes ValidSize. The client's handlers and stream are shared
 * state, cleared on leaving either step.
 */
#include "update/download/IsFileComplete.h"

#include "foundation/AsciiCase.h"
#include "foundation/FileUtils.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "foundation/Md5.h"
#include "foundation/Utf8Path.h"
#include "net/ConnectionSettings.h"
#include "net/http/HttpClient.h"
#include "update/download/DownloadAnswer.h"
#include "update/download/DownloadDummy.h"
#include "update/download/StreamToText.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace pelto {
namespace {

std::string HashOf(const std::string& Data) {
    std::istringstream stream(Data);
    return HashStreamMD5(stream);
}

// The client keeps nothing of this routine's handlers or streams, also on an error.
struct TClientHandlersReset {
    THttpClient& Http;
    ~TClientHandlersReset() {
        Http.OnHeaderEnd = nullptr;
        Http.OnDocData = nullptr;
        Http.RcvdStream = nullptr;
    }
};

// Fetches one block of the resource; an answer longer than a block (a server that ignores
// ranges) is cut short, as it cannot match anyway.
std::string FetchBlock(THttpClient& Http, int64_t First, int64_t Last) {
    TMemoryStream online(static_cast<size_t>(ResumeBlockSize));
    Http.RcvdStream = &online;
    Http.ContentRangeBegin = std::to_string(First);
    Http.ContentRangeEnd = std::to_string(Last);
    WriteLog("Start request");
    try {
        Http.Get();
    } catch (const EHttpError&) {
        // An error after an overflow is taken as the cut itself, and the bytes received so far go
        // to the comparison; other errors reach the caller.
        if (!online.Overflowed())
            throw;
    }
    // The stream is a local of this function, so the client must let go of it before the return.
    Http.RcvdStream = nullptr;
    WriteLog("End request");
    return online.Data();
}

std::string ReadLocalBlock(std::ifstream& File, int64_t First) {
    std::string block(static_cast<size_t>(ResumeBlockSize), '\0');
    // A short read leaves the fail bit set, and seekg would then do nothing for the next block.
    File.clear();
    File.seekg(First);
    File.read(block.data(), ResumeBlockSize);
    // Near the end of the file fewer bytes may arrive; the padding zeros must not enter the hash.
    block.resize(static_cast<size_t>(File.gcount()));
    return block;
}

} // namespace

int64_t ResourceLength(THttpClient& Http, const TConnectionSettings& Connection,
                       const std::string& URL) {
    TDownloadDummy tracker;
    // Declared after tracker, so it is destroyed first and the handler that refers to tracker is
    // gone before tracker is.
    TClientHandlersReset reset{Http};
    ApplyConnectionSettings(Connection, Http);
    Http.URL = URL;
    // A range left from an earlier request would make the HEAD ask about a part instead of the
    // whole.
    Http.ContentRangeBegin.clear();
    Http.ContentRangeEnd.clear();
    Http.OnHeaderEnd = [&tracker](TObject* Sender) { tracker.DownloadStart(Sender); };
    Http.OnDocData = nullptr;
    Http.RcvdStream = nullptr;
    Http.Head();
    CheckFileHead(Http);
    if (!tracker.FNewURL.empty())
        Http.URL = tracker.FNewURL;
    return tracker.FBytesTotal;
}

bool IsFileComplete(THttpClient& Http, const TConnectionSettings& Connection,
                    const std::string& URL, const std::string& LocalFile, int64_t& ValidSize,
                    int BlockCount) {
    return IsFileCompleteAt(Http, ResourceLength(Http, Connection, URL), LocalFile, ValidSize,
                            BlockCount);
}

bool IsFileCompleteAt(THttpClient& Http, int64_t Online, const std::string& LocalFile,
                      int64_t& ValidSize, int BlockCount) {
    TClientHandlersReset reset{Http};
    ValidSize = 0;
    const int64_t offline = FileSizeOf(LocalFile);
    const int64_t online = Online;
    WriteLog(Format("File %s", LocalFile));
    WriteLog(Format("Online size %d", online));
    WriteLog(Format("Offline size %d", offline));

    bool result = false;
    if (offline > online) {
        // Its blocks would lie beyond the end of the resource: start again instead.
        WriteLog("Offline file is longer than the online file");
    } else if (FileExists(LocalFile) && BlockCount * ResumeBlockSize < offline) {
        // The file is longer than all blocks together here (over 32768 bytes for 4 blocks), so
        // first cannot fall below zero. A missing or shorter file skips the comparison and keeps
        // ValidSize at 0.
        std::ifstream file(PathFromUtf8(LocalFile), std::ios::binary);
        if (!file.is_open())
            throw std::runtime_error(Format("Cannot open %s", LocalFile));
        WriteLog("File stream opened");
        bool matched = false;
        for (int i = 0; i < BlockCount && !matched; ++i) {
            const int n = i + 1;
            WriteLog(Format("Buffer %d check start", n));
            // Both ends are inclusive. With offline 40000, the first round asks for 31808 to 39999
            // and the second for 23616 to 31807.
            const int64_t first = offline - n * ResumeBlockSize;
            const int64_t last = offline - i * ResumeBlockSize - 1;
            WriteLog(Format("ContentRangeBegin=%d", first));
            WriteLog(Format("ContentRangeEnd=%d", last));
            const std::string onlineBlock = FetchBlock(Http, first, last);
            const std::string offlineBlock = ReadLocalBlock(file, first);
            const std::string onlineHash = HashOf(onlineBlock);
            const std::string offlineHash = HashOf(offlineBlock);
            WriteLog(Format("Online content (size %d): %s", onlineBlock.size(),
                            StreamToText(onlineBlock)));
            WriteLog(Format("Offline content (size %d): %s", offlineBlock.size(),
                            StreamToText(offlineBlock)));
            WriteLog(Format("Online hash: %s", onlineHash));
            WriteLog(Format("Offline hash: %s", offlineHash));
            if (SameTextAscii(onlineHash, offlineHash)) {
                WriteLog("Hash is equal");
                // One past the block's last byte: 40000 for a match in the first round of that
                // example, 31808 in the second.
                ValidSize = offline - i * ResumeBlockSize;
                matched = true;
            } else {
                WriteLog("Hash is not equal");
            }
        }
        if (!matched)
            ValidSize = 0;
        // A matching tail is not enough: 40000 valid bytes of a 50000 byte resource give false,
        // with ValidSize telling where to continue.
        result = matched && ValidSize == online;
    }
    WriteLog(result ? "File is complete" : "File is not complete");
    return result;
}

} // namespace pelto
