#pragma once

#include "foundation/Object.h"
#include "foundation/TransferEvents.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace pelto {

using TExceptionEvent = std::function<void(TObject* Sender, const std::exception& E)>;

// Date-time readings in days (1.0 is 24 hours). Only differences are ever used.
using TDayClock = std::function<double()>;
// A monotonic clock in days.
double SteadyNowDays();

// Progress and redirect tracker of one download: the client's header-end and data handlers.
class TDownloadDummy : public TObject {
  public:
    static constexpr int64_t UnknownLength = 2147483647;
    static constexpr double ClockNudge = 1e-7; // days, about 8.64 ms

    int64_t FBytesStart = 0;      // bytes already present locally (resume position)
    int64_t FBytesDownloaded = 0; // body bytes received in this transfer
    int64_t FBytesTotal = UnknownLength;
    double FStart = 0; // days; 0 = not yet
    double FLast = 0;  // days; 0 = not yet

    // Not owned; may be null.
    std::vector<TOnProgressEvent>* OnProgressList = nullptr;
    std::vector<TOnEndEvent>* OnEndList = nullptr;
    std::vector<TExceptionEvent>* OnExceptionList = nullptr;
    bool FResult = false;
    std::string FNewURL; // redirect target, absolute; empty if none

    TDayClock Now = SteadyNowDays;

    // At the end of every response header: start time, length and redirect target.
    void DownloadStart(TObject* Sender);
    // For every block of body data: rate, time left and percentage to the listeners.
    void DownloadProgress(TObject* Sender, const char* Buffer, size_t Len);
    void DownloadEnd(TObject* Sender);
    void DownloadException(TObject* Sender, const std::exception& E);
};

} // namespace pelto
