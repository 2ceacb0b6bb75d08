#pragma once

#include "foundation/Result.h"
#include "foundation/TransferEvents.h"
#include "net/ConnectionSettings.h"

#include <functional>
#include <string>

namespace pelto {

class THttpClient;

// A file that several update threads need at about the same time (one airspace region,
// one FlarmNet file for many devices) is fetched once: the first thread downloads it, the
// others wait for that download (their progress shows its end only) and get a hard link (or, across
// file systems, a copy) of its file at their own Local path. A finished download is reused in this
// way while it is younger than ReuseFor and its file is unchanged.
class TSharedDownloads {
  public:
    static constexpr int ReuseForMinutes = 10; // the catalogues' refresh interval

    // DownloadFile (no resume unless told) of Url into Local, shared as above. OnEnd hears
    // the outcome on the calling thread. Terminated is asked while this thread waits for
    // another's download; when it answers true the wait ends as Cancelled. A failure says why
    // (DownloadFile.h; LocalFile when the shared file could not be placed at Local).
    static TStatus Download(THttpClient& Http, const TConnectionSettings& Connection,
                            const std::string& Url, const std::string& Local,
                            const TOnProgressEvent& OnProgress, const TOnEndEvent& OnEnd,
                            bool Resume, const std::function<bool()>& Terminated);

    // Forgets every finished download (tests start afresh).
    static void Forget();
};

} // namespace pelto
