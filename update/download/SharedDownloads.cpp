#include "update/download/SharedDownloads.h"

#include "foundation/FileUtils.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "foundation/platform/File.h"
#include "foundation/platform/FileSystem.h"
#include "update/download/DownloadFile.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace pelto {
namespace {

using Clock = std::chrono::steady_clock;
// How often a waiting thread asks whether it has been stopped.
constexpr auto StopPoll = std::chrono::milliseconds(100);

struct TFileStamp {
    int64_t Size = -1;
    int64_t MTimeNs = 0;
    uint64_t Identity = 0;
    bool operator==(const TFileStamp&) const = default;
};

TFileStamp StampOf(const std::string& Path) {
    const std::optional<platform::TFileStamp> stamp = platform::FileStampAt(Path);
    if (!stamp)
        return {};
    return {stamp->Size, stamp->ModifiedNs, stamp->Identity};
}

// One download of one address: running, or finished with its file.
struct TEntry {
    bool Running = true;
    bool Success = false;
    std::string Path;
    TFileStamp Stamp;
    Clock::time_point Finished;
};

std::mutex GLock;
std::condition_variable GDone;
std::map<std::string, std::shared_ptr<TEntry>> GEntries;

bool Fresh(const TEntry& Entry) {
    return !Entry.Running && Entry.Success &&
           Clock::now() - Entry.Finished <
               std::chrono::minutes(TSharedDownloads::ReuseForMinutes) &&
           StampOf(Entry.Path) == Entry.Stamp;
}

// Local becomes the same file as Source: a hard link where the file system allows it,
// a copy otherwise. Whatever Local held goes first.
TStatus PlaceAt(const std::string& Source, const std::string& Local) {
    if (Source == Local)
        return {};
    if (IsPlainFile(Local))
        platform::RemoveFile(Local);
    if (platform::LinkFile(Source, Local))
        return {};
    if (TStatus copied = CopyFileInto(Source, Local, platform::TFileAccess::CreateNew); !copied)
        return Fail(EFailure::LocalFile, copied.Reason());
    return {};
}

} // namespace

TStatus TSharedDownloads::Download(THttpClient& Http, const TConnectionSettings& Connection,
                                   const std::string& Url, const std::string& Local,
                                   const TOnProgressEvent& OnProgress, const TOnEndEvent& OnEnd,
                                   bool Resume, const std::function<bool()>& Terminated) {
    const auto finish = [&](TStatus Outcome) {
        if (OnEnd)
            OnEnd(nullptr, Outcome.Ok());
        return Outcome;
    };
    std::shared_ptr<TEntry> entry;
    {
        std::unique_lock guard(GLock);
        for (;;) {
            const auto found = GEntries.find(Url);
            if (found == GEntries.end() || (!found->second->Running && !Fresh(*found->second))) {
                entry = std::make_shared<TEntry>();
                GEntries[Url] = entry;
                break;
            }
            const std::shared_ptr<TEntry> other = found->second;
            if (!other->Running) {
                const std::string source = other->Path;
                guard.unlock();
                WriteLog(Format("Download of %s shared from %s", Url, source));
                if (OnProgress)
                    OnProgress(nullptr, 100, 0, 0);
                return finish(PlaceAt(source, Local));
            }
            while (other->Running) {
                if (Terminated && Terminated())
                    return finish(
                        Fail(EFailure::Cancelled,
                             Format("Stopped while waiting for the download of %s", Url)));
                GDone.wait_for(guard, StopPoll);
            }
            // A failed download is not kept: the next round fetches it anew.
        }
    }

    // The download renames its file into place: a file that is also another device's (a
    // hard link) is replaced, not written through.
    TStatus outcome = DownloadFile(Http, Connection, Url, Local, OnProgress, OnEnd, Resume);
    const bool ok = outcome.Ok();
    {
        std::lock_guard guard(GLock);
        entry->Running = false;
        entry->Success = ok;
        entry->Path = Local;
        entry->Stamp = StampOf(Local);
        entry->Finished = Clock::now();
        if (!ok && GEntries[Url] == entry)
            GEntries.erase(Url);
    }
    GDone.notify_all();
    return outcome;
}

void TSharedDownloads::Forget() {
    std::lock_guard guard(GLock);
    for (auto it = GEntries.begin(); it != GEntries.end();)
        it = it->second->Running ? std::next(it) : GEntries.erase(it);
}

} // namespace pelto
