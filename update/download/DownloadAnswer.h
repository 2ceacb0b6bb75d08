#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pelto {

class THttpClient;
class TFileStream;
class TDownloadDummy;

// Judges the answers to one GET of a download, at the end of each response header, on the
// downloading thread. Only a 200, or a 206 that starts where the request's range starts,
// may write to the local file; anything else is refused before its body arrives, so that an
// error page never becomes a file that looks downloaded. Nor does a web page (a captive
// portal's login), told by its type or by the start of its body. A proxy's request for the
// login that the client then gives is no answer yet.
class TDownloadAnswer {
  public:
    TDownloadAnswer(THttpClient& Http, TFileStream& File, TDownloadDummy& Tracker)
        : FHttp(Http), FFile(File), FTracker(Tracker) {}

    // Where the range of the next GET starts; nothing when it asks for no range.
    std::optional<int64_t> RangeStart;
    // A 206 from another offset to a ranged GET: the caller may fetch the whole file again.
    bool Restart = false;

    // Prepares for the next GET.
    void Reset();
    // The client's header-end handler.
    void Check();
    // Before the client's data handler: the body of an accepted answer until its start
    // shows it is no web page.
    void CheckBody(const char* Buffer, size_t Len);
    bool Refused() const { return FRefused; }
    // Whether the answer being received may write to the local file.
    bool Accepted() const { return FAccepted; }
    // After the GET returned: throws unless an answer was accepted and its body reached the
    // length it announced.
    void Verify() const;

  private:
    void Refuse(const char* Why);

    THttpClient& FHttp;
    TFileStream& FFile;
    TDownloadDummy& FTracker;
    bool FAccepted = false;
    bool FRefused = false;
    int64_t FEnd = -1;      // where the local file must end; -1: not announced
    std::string FBodyStart; // while undecided
    bool FBodyJudged = false;
};

// After a HEAD for a file: throws EHttpError unless the answer describes one (a 2xx that
// is no web page), so that a login page's length is never taken for the file's.
void CheckFileHead(const THttpClient& Http);

} // namespace pelto
