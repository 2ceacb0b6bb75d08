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
// True when the local file exists afterwards and came from a 200, or from a 206 that
// continues it, with the length the answer announced. A failure keeps only the bytes of
// such an answer (for a resume), never an empty file.
bool DownloadFileWithLists(THttpClient& Http, const std::string& URL, const std::string& LocalFile,
                           std::vector<TOnProgressEvent>* ProgressList,
                           std::vector<TOnEndEvent>* EndList, bool Resume);

// DownloadFileWithLists with one listener of each kind (an unassigned event: none).
bool DownloadFile(THttpClient& Http, const std::string& URL, const std::string& LocalFile,
                  const TOnProgressEvent& OnProgress, const TOnEndEvent& OnEnd, bool Resume);

} // namespace pelto
