#pragma once

#include "foundation/Result.h"
#include "foundation/TransferEvents.h"
#include "net/ConnectionSettings.h"

#include <string>
#include <vector>

namespace pelto {

class THttpClient;

// Blocks compared by a resumed download.
constexpr int ResumeBlockCount = 4;

// Downloads URL into LocalFile on the calling thread. The bytes go to a partial file beside
// it (PartialDownload.h), which takes LocalFile's name only when whole: LocalFile is never
// written in place. With Resume, a local file whose tail matches the resource is left alone
// when complete, and a partial one is continued, asking If-Range with the validator its
// first bytes came with; otherwise the download starts from the first byte. Listeners are
// called on this thread; either list may be null. Ok when the local file exists afterwards
// and came from a 200, or from a 206 that continues it, with the length the answer announced;
// otherwise the failure says why (DownloadFailure.h), also in the log. A failure keeps the
// partial file's bytes for a resume, and nothing else.
TStatus DownloadFileWithLists(THttpClient& Http, const TConnectionSettings& Connection,
                              const std::string& URL, const std::string& LocalFile,
                              std::vector<TOnProgressEvent>* ProgressList,
                              std::vector<TOnEndEvent>* EndList, bool Resume);

// DownloadFileWithLists with one listener of each kind (an unassigned event: none).
TStatus DownloadFile(THttpClient& Http, const TConnectionSettings& Connection,
                     const std::string& URL, const std::string& LocalFile,
                     const TOnProgressEvent& OnProgress, const TOnEndEvent& OnEnd, bool Resume);

} // namespace pelto
