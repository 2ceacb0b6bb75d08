#include "update/engine/ConnectThread.h"

#include "device/ComponentUSB.h"
#include "device/DeviceNames.h"
#include "device/activesync/ActiveSyncArrival.h"
#include "device/activesync/ActiveSyncIdentification.h"
#include "foundation/Dispatcher.h"
#include "foundation/FileUtils.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "net/http/HttpClient.h"

#include <algorithm>
#include <chrono>

namespace pelto {
namespace {

constexpr int ProbeTimeoutMs = 1000;
// While a device is on ActiveSync, how often the sleep asks whether it is still there.
constexpr int ProbeIntervalMs = 1000;

} // namespace

TConnectThread::TConnectThread(int32_t AUpdateInterval, bool AAutoVersionDownload)
    : FUpdateInterval(AUpdateInterval), FAutoVersionDownload(AAutoVersionDownload),
      FComponentUsb(std::make_unique<TComponentUSB>()) {
    FComponentUsb->OnUSBArrival = [this](TObject* Sender) { USBArrival(Sender); };
    FComponentUsb->OnUSBRemove = [this](TObject* Sender) { USBRemove(Sender); };
}

TConnectThread::~TConnectThread() {
    FOwnerLeaving = true;
    // The loop goes first: it reaps the pool and adds to it.
    Stop();

    std::vector<std::unique_ptr<TPoolEntry>> entries;
    {
        std::lock_guard guard(FPoolLock);
        entries.swap(FThrdPool);
        for (auto& entry : FEndedThreads)
            entries.push_back(std::move(entry));
        FEndedThreads.clear();
    }
    // Each stops, serving its hand-overs; the entry then lets go of what it worked on.
    for (auto& entry : entries)
        entry->Thread->OnFinished = nullptr;
    entries.clear();
    FComponentUsb.reset();
}

void TConnectThread::Interrupt() noexcept {
    FWakeEvent.Signal();
    FCatalogueCancel.Cancel();
    AbortRequestInProgress();
}

void TConnectThread::AbortRequestInProgress() noexcept {
    std::lock_guard guard(FHttpLock);
    if (FHttp && FHttp->IsRequestInProgress())
        FHttp->Abort();
}

void TConnectThread::ExecuteFailed(const std::string& Message) {
    WriteLog(lcConThrd, Format("Exception: %s", Message));
}

void TConnectThread::ThreadSleep(int32_t Time) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(Time);
    // After a request that completed without a connection, the next one waits a while.
    bool retryLater = false;
    while (!Terminated() && !FUSBInterrupt.load()) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        bool connected = false;
        if (FPeltoConnectedViaActiveSync.load() || retryLater) {
            // A device leaving ActiveSync sends nothing, so it is asked after for at times.
            FAsleep = true;
            FWakeEvent.Wait(static_cast<int>(std::min<int64_t>(left, ProbeIntervalMs)));
            if (Terminated() || FUSBInterrupt.load())
                break;
            connected = IsActiveSyncConnected(ProbeTimeoutMs);
            retryLater = false;
        } else {
            const TActiveSyncArrival arrival;
            FAsleep = true;
            if (!FWakeEvent.Wait(static_cast<int>(left), arrival.Event()))
                continue;
            connected = arrival.Connected();
            retryLater = !connected;
        }
        if (connected != FPeltoConnectedViaActiveSync.load()) {
            FPeltoConnectedViaActiveSync = connected;
            FUSBInterrupt = false;
            break;
        }
    }
    FAsleep = false;
    if (FUSBInterrupt.load()) {
        FUSBInterrupt = false;
        FPeltoConnectedViaActiveSync = IsActiveSyncConnected(ProbeTimeoutMs);
    }
}

void TConnectThread::RequestDetection() {
    FUSBInterrupt = true;
    FDetectionsLeft = QuickPasses;
    FWakeEvent.Signal();
    AbortRequestInProgress();
}

void TConnectThread::NewPeltoDevice() {
    FPeltoConnectedViaActiveSync = false;
    RequestDetection();
}

void TConnectThread::USBArrival(TObject*) {
    WriteLog(lcConThrd, "USB connected");
    RequestDetection();
}

void TConnectThread::USBRemove(TObject*) {
    WriteLog(lcConThrd, "USB disconnected");
    RequestDetection();
}

void TConnectThread::ConnectEvent(const TPeltoInfoList& Devices, const TConnectEvent& Event) {
    if (Event)
        Synchronize([&] {
            if (!FOwnerLeaving)
                Event(this, Devices);
        });
}

void TConnectThread::NotifyEvent(const TNotifyEvent& Event) {
    if (Event)
        Synchronize([&] {
            if (!FOwnerLeaving)
                Event(this);
        });
}

void TConnectThread::ExceptionEvent(const std::exception& E, const TExceptionEvent& Event) {
    if (Event)
        Synchronize([&] {
            if (!FOwnerLeaving)
                Event(this, E);
        });
    WriteLog(lcConThrd, Format("Exception: %s", E.what()));
}

double TConnectThread::GetVersion(TPeltoType Kind) const {
    std::lock_guard guard(FVersionsLock);
    return FVersions.at(Kind);
}

void TConnectThread::UpdatePelto(std::shared_ptr<TPeltoInfo> Dev,
                                 std::shared_ptr<TPeltoUpdateInfo> Upt,
                                 const TOnEndEvent& AOnFinished) {
    if (!Dev || !Upt)
        return;
    if (Upt->UpdateType == utRepair && Dev->SoftwareType <= otIGC &&
        GetVersion(Dev->SoftwareType) > 0) {
        const std::string installer =
            Dev->GetDownloadFolder(utVersion) + "/" + std::string(InstallerName);
        if (FileExists(installer))
            Upt->UpdateFiles.push_back(installer);
    }
    StartThread(std::move(Dev), std::move(Upt), AOnFinished);
}

void TConnectThread::StartThread(std::shared_ptr<TPeltoInfo> Dev,
                                 std::shared_ptr<TPeltoUpdateInfo> Upt,
                                 const TOnEndEvent& AOnFinished) {
    ReapEndedThreads();
    auto entry = std::make_unique<TPoolEntry>();
    entry->Dev = std::move(Dev);
    entry->Upt = std::move(Upt);
    entry->Thread = std::make_unique<TUpdateThread>(this, entry->Dev, entry->Upt);
    entry->Thread->OnTerminate = [this](TObject* Sender) { UpdateThreadTerminated(Sender); };
    // Runs on the user-interface thread, like the check of FOwnerLeaving.
    if (AOnFinished)
        entry->Thread->OnFinished = [this, AOnFinished](TObject* Sender, bool Success) {
            if (!FOwnerLeaving)
                AOnFinished(Sender, Success);
        };
    // Named before the start: a repair rewrites both records on its own thread.
    const std::string line =
        Format("Update of %s started for %s", UpdateTypeLogName(entry->Upt->UpdateType),
               PeltoTypeLogName(entry->Dev->SoftwareType));
    // Started before the loop can see it: it reaps what has finished, which must not race
    // with the start. Its end is handed over to this thread, so the entry is in the pool
    // by then.
    entry->Thread->Start();
    {
        std::lock_guard guard(FPoolLock);
        FThrdPool.push_back(std::move(entry));
    }
    WriteLog(lcConThrd, line);
}

void TConnectThread::CancelUpdate(TPeltoInfo* Dev, const std::shared_ptr<TPeltoUpdateInfo>& Upt) {
    const std::string line =
        Format("Update of %s cancelled for %s", Upt ? UpdateTypeLogName(Upt->UpdateType) : "",
               Dev ? PeltoTypeLogName(Dev->SoftwareType) : "");
    std::unique_ptr<TPoolEntry> found;
    {
        std::lock_guard guard(FPoolLock);
        const auto it = std::find_if(FThrdPool.begin(), FThrdPool.end(), [&](const auto& entry) {
            return entry->Thread->EqualsUpdate(Dev, Upt.get());
        });
        if (it != FThrdPool.end()) {
            found = std::move(*it);
            FThrdPool.erase(it);
        }
    }
    // Aborts, stops and waits, serving its hand-overs; what it worked on is held till then.
    found.reset();
    WriteLog(lcConThrd, line);
}

// The thread is still inside this hand-over, so it only leaves the running ones here; it is
// freed (joined) by a later ReapEndedThreads.
void TConnectThread::UpdateThreadTerminated(TObject* Sender) {
    std::lock_guard guard(FPoolLock);
    const auto it = std::find_if(FThrdPool.begin(), FThrdPool.end(), [Sender](const auto& entry) {
        return entry->Thread.get() == Sender;
    });
    if (it == FThrdPool.end())
        return;
    FEndedThreads.push_back(std::move(*it));
    FThrdPool.erase(it);
}

void TConnectThread::ReapEndedThreads() {
    std::vector<std::unique_ptr<TPoolEntry>> ended;
    {
        std::lock_guard guard(FPoolLock);
        for (auto* list : {&FThrdPool, &FEndedThreads}) {
            for (auto& entry : *list)
                if (entry->Thread->Finished())
                    ended.push_back(std::move(entry));
            std::erase(*list, nullptr);
        }
    }
    ended.clear(); // joins: each has made its last hand-over
}

bool TConnectThread::IsUpdating(const TPeltoInfo* Dev,
                                const std::shared_ptr<TPeltoUpdateInfo>& Upt) const {
    std::lock_guard guard(FPoolLock);
    return std::any_of(FThrdPool.begin(), FThrdPool.end(), [&](const auto& entry) {
        return entry->Thread->EqualsUpdate(Dev, Upt.get());
    });
}

} // namespace pelto
