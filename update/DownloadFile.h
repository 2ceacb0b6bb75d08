#pragma once

#include "foundation/TransferEvents.h"

#include <string>
#include <vector>

namespace pelto {

class THttpClient;

// Blocks compared by a resumed download.
constexpr int ResumeBlockCount = 4;

// Downloads URL into LocalFile on the calling thread. With Resume, a local file whose tail
// matches the resource is continued (or left alone when complete); otherwise the file is
// written from its start. Listeners are called on this thread; either list may be null.
// True when the local file exists afterwards. A failure leaves the bytes received so far.
bool DownloadFileWithLists(THttpClient& Http, const std::string& URL, const std::string& LocalFile,
                           std::vector<TOnProgressEvent>* ProgressList,
                           std::vector<TOnEndEvent>* EndList, bool Resume);

// DownloadFileWithLists with one listener of each kind (an unassigned event: none).
bool DownloadFile(THttpClient& Http, const std::string& URL, const std::string& LocalFile,
                  const TOnProgressEvent& OnProgress, const TOnEndEvent& OnEnd, bool Resume);

} // namespace pelto
