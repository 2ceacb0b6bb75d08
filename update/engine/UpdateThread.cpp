#include "update/engine/UpdateThread.h"

#include "device/DeviceStorage.h"
#include "device/activesync/Rapi.h"
#include "device/platform/RemovableMedia.h"
#include "foundation/ApplicationException.h"
#include "foundation/Dispatcher.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "net/http/HttpClient.h"
#include "update/history/KeepingStorage.h"
#include "update/history/UpdateKeeper.h"

#include <stdexcept>
#include <utility>

namespace pelto {
namespace {

constexpr int SessionTimeoutMs = 1000;

} // namespace

TUpdateThread::TUpdateThread(IUpdateThreadOwner* Parent, std::shared_ptr<TPeltoInfo> Dev,
                             std::shared_ptr<TPeltoUpdateInfo> Upt)
    : FParent(Parent), FDev(std::move(Dev)), FUpt(std::move(Upt)) {}

TUpdateThread::~TUpdateThread() {
    Stop();
}

bool TUpdateThread::EqualsUpdate(const TPeltoInfo* Dev, const TPeltoUpdateInfo* Upt) const {
    return Dev == FDev.get() && Upt == FUpt.get();
}

THttpClient* TUpdateThread::Http() const {
    std::lock_guard guard(FHttpLock);
    return FHttp.get();
}

void TUpdateThread::Interrupt() noexcept {
    std::lock_guard guard(FHttpLock);
    if (FHttp && FHttp->IsRequestInProgress())
        FHttp->Abort();
}

void TUpdateThread::ExecuteFailed(const std::string& Message) {
    WriteLog(Format("Update thread of %s ended by an error: %s",
                    UpdateTypeLogName(FUpt->UpdateType), Message));
}

void TUpdateThread::Ending() {
    if (!OnTerminate)
        return;
    try {
        Synchronize([this] { OnTerminate(this); });
    } catch (...) {
        WriteLog(Format("Update thread of %s: its end handler failed: %s",
                        UpdateTypeLogName(FUpt->UpdateType),
                        ExceptionMessage(std::current_exception())));
    }
}

void TUpdateThread::Execute() {
    FAccess = CurrentServerAccess();
    {
        std::lock_guard guard(FHttpLock);
        FHttp = std::make_unique<THttpClient>();
    }
    const bool activeSync = FDev->ConType() == ctAS;
    if (FDev->ConType() == ctUSB)
        FMedium = platform::MediumIdOf(FDev->DriveLetter);
    const bool ok = !activeSync || RapiConnect(SessionTimeoutMs);
    bool result = false;
    if (ok) {
        // An error escaping a procedure (a folder that cannot be made) is a failed update:
        // the row offers it again.
        std::string reason;
        FKeeper = KeeperForUpdate(FDev->DriveLetter, !activeSync, FUpt->UpdateType, false);
        try {
            const TStatus outcome = RunProcedure();
            result = outcome.Ok();
            if (!outcome)
                reason = Format("%s (%s)", outcome.Reason(), FailureName(outcome.Code()));
        } catch (...) {
            reason = ExceptionMessage(std::current_exception());
        }
        if (FKeeper)
            FKeeper->Finish(result ? TStatus{} : Fail(EFailure::DeviceWrite, reason));
        if (!result)
            WriteLog(Format("Update of %s failed for %s: %s", UpdateTypeLogName(FUpt->UpdateType),
                            FDev->GetName(), reason));
    }
    if (activeSync && ok)
        RapiDisconnect();
    try {
        UpdateFinished(this, result);
    } catch (...) {
        WriteLog(Format("Update of %s for %s: reporting its end failed: %s",
                        UpdateTypeLogName(FUpt->UpdateType), FDev->GetName(),
                        ExceptionMessage(std::current_exception())));
    }
    {
        std::lock_guard guard(FHttpLock);
        FHttp.reset();
    }
    Terminate();
}

TStatus TUpdateThread::RunProcedure() {
    switch (FUpt->UpdateType) {
    case utVersion:
        return UpdateVersion();
    case utAirspace:
        return UpdateAirspace();
    case utFlarm:
        return UpdateFlarm();
    case utMaps:
        return UpdateMaps();
    case utRepair:
        return Repair();
    default:
        return Fail(EFailure::BadData, "No such update");
    }
}

TStatus TUpdateThread::UpdateCopyFileWithProgress(const std::string& Source,
                                                  const std::string& Destination,
                                                  const TOnProgressEvent& ProgressEvent,
                                                  const TTerminatedQueryEvent& TerminatedQuery) {
    if (TStatus present = MediumPresent(); !present)
        return present;
    TStatus copied = Storage().CopyFrom(Source, Destination, ProgressEvent, TerminatedQuery);
    // A write that fails because the card went says so, whatever the file system answered.
    if (!copied && copied.Code() != EFailure::Cancelled)
        if (TStatus present = MediumPresent(); !present)
            return present;
    return copied;
}

TDeviceStorage& TUpdateThread::Storage() {
    if (!FStorage) {
        FStorage = OpenDeviceStorage(FDev->DriveLetter);
        if (FKeeper)
            FStorage = KeepingStorage(std::move(FStorage), *FKeeper);
    }
    return *FStorage;
}

TStatus TUpdateThread::MediumPresent() const {
    if (FDev->ConType() == ctUSB && FMedium != platform::MediumIdOf(FDev->DriveLetter))
        return Fail(EFailure::DeviceGone, Format("The medium at %s is gone", FDev->DriveLetter));
    return {};
}

TUpdProgress& TUpdateThread::Progress() {
    return FDev->UpdProgress.at(FUpt->UpdateType);
}

// The fields are stored on the user-interface thread, which reads them at any time.
void TUpdateThread::UpdateProgress(TObject*, uint8_t PercentDone, double TimeLeft, double Rate) {
    Synchronize([&] {
        TUpdProgress& progress = Progress();
        progress.State = usUpdating;
        progress.TimeLeft = TimeLeft;
        progress.TransferRate = Rate;
        FDev->UpdateProgress(this, PercentDone, FUpt->UpdateType);
    });
}

void TUpdateThread::DownloadProgress(TObject*, uint8_t PercentDone, double TimeLeft, double Rate) {
    FDev->DownloadProgress(this, PercentDone, TimeLeft, Rate, FUpt->UpdateType);
}

void TUpdateThread::UpdateFinished(TObject*, bool Success) {
    Synchronize([&] {
        Progress().State = Success ? usUpToDate : usAvailable;
        // The owner hears of the end whatever the device's change handler does: a repair
        // wizard or pelto-cli --once waits for it.
        std::exception_ptr changedError;
        try {
            FDev->UpdateFinished(this, FUpt->UpdateType, Success);
        } catch (...) {
            changedError = std::current_exception();
        }
        if (OnFinished)
            OnFinished(this, Success);
        if (changedError)
            std::rethrow_exception(changedError);
    });
}

void TUpdateThread::TerminatedQueryActiveSync(TObject*, bool& bTerminated) {
    bTerminated = Terminated();
}

TOnProgressEvent TUpdateThread::Bound(void (TUpdateThread::*Handler)(TObject*, uint8_t, double,
                                                                     double)) {
    return [this, Handler](TObject* Sender, uint8_t PercentDone, double TimeLeft, double Rate) {
        (this->*Handler)(Sender, PercentDone, TimeLeft, Rate);
    };
}

TTerminatedQueryEvent TUpdateThread::TerminatedQuery() {
    return [this](TObject* Sender, bool& bTerminated) {
        TerminatedQueryActiveSync(Sender, bTerminated);
    };
}

} // namespace pelto
