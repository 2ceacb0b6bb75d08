#pragma once

#include "foundation/AppVersion.h"
#include "foundation/Object.h"
#include "foundation/PeltoInfo.h"
#include "foundation/PeltoTypes.h"
#include "foundation/PeltoUpdateInfo.h"
#include "foundation/TransferEvents.h"
#include "foundation/WorkerThread.h"
#include "foundation/platform/WakeEvent.h"
#include "net/RequestCancel.h"
#include "update/engine/UpdateChecks.h"
#include "update/engine/UpdateThread.h"

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pelto {

class TComponentUSB;
class THttpClient;
struct TServerAccess;
struct TServerConfig;

using TConnectEvent = std::function<void(TObject* Sender, const TPeltoInfoList& Devices)>;
using TExceptionEvent = std::function<void(TObject* Sender, const std::exception& Error)>;

// The main loop: pass after pass it refreshes the catalogues, identifies the devices, checks
// the new ones and reports to the user-interface thread; between passes it sleeps, cut short
// by USB changes. It also owns the update threads.
//
// Needs a dispatcher (foundation/Dispatcher.h): every event is a blocking hand-over to the
// user-interface thread, and the update threads report their end through it.
class TConnectThread : public TObject, public TWorkerThread, public IUpdateThreadOwner {
  public:
    // On the user-interface thread: the USB component belongs to the thread that makes it.
    // Created suspended; assign the events, then Start.
    TConnectThread(int32_t AUpdateInterval, bool AAutoVersionDownload);
    // On the user-interface thread. Stops the loop first, then frees the update threads and
    // the USB component.
    ~TConnectThread() override;
    TConnectThread(const TConnectThread&) = delete;
    TConnectThread& operator=(const TConnectThread&) = delete;

    // Start, Terminate (asks the loop to stop at its next step, without waiting),
    // Terminated, and Finished: true once the loop has returned (stopped, or ended by an
    // error).
    using TWorkerThread::Finished;
    using TWorkerThread::Start;
    using TWorkerThread::Terminate;
    using TWorkerThread::Terminated;
    // Passes run to their end so far; lets a caller wait for one whole pass.
    uint64_t CompletedPasses() const { return FCompletedPasses.load(); }
    // True while the loop sleeps between passes and only a change, a stop or the interval's
    // end wakes it; lets a caller make sure that what it does next has to wake the loop.
    bool Asleep() const { return FAsleep.load(); }

    // The USB component, for the user-interface thread's loop to serve.
    TComponentUSB& ComponentUsb() { return *FComponentUsb; }

    // Starts an update thread for Dev and Upt. AOnFinished runs on the user-interface
    // thread when it ends. The pool holds both while the thread runs, so a device reported
    // gone meanwhile lives until its threads have ended.
    void UpdatePelto(std::shared_ptr<TPeltoInfo> Dev, std::shared_ptr<TPeltoUpdateInfo> Upt,
                     const TOnEndEvent& AOnFinished);
    // Stops and frees the update thread of Dev and Upt, when there is one.
    void CancelUpdate(TPeltoInfo* Dev, const std::shared_ptr<TPeltoUpdateInfo>& Upt);
    void NewPeltoDevice() override;
    void RequestDetection();
    // Whether an update thread for Dev and Upt is running.
    bool IsUpdating(const TPeltoInfo* Dev, const std::shared_ptr<TPeltoUpdateInfo>& Upt) const;
    // The newer version of this program that the version list names; empty while none is.
    std::string AvailableAppVersion() const;

    TConnectEvent OnDeviceConnected;
    TConnectEvent OnDeviceDisconnected;
    TNotifyEvent OnVersionUpdateReady;
    // A newer version of this program is published (AvailableAppVersion); raised once per
    // version. The package manager installs it; the thread downloads nothing for it.
    TNotifyEvent OnAppUpdateReady;
    TNotifyEvent OnRefresh;
    // A pass has ended and CompletedPasses counts it: a loop that waits for passes is woken
    // instead of looking at the count now and then.
    TNotifyEvent OnPassEnded;
    TExceptionEvent OnException;

    // The program's own version, compared with the published one.
    static constexpr double OwnVersion = AppVersionNumber;
    static constexpr int QuickPasses = 10;
    static constexpr int QuickPassMs = 500;

  protected:
    void Execute() override;
    void ExecuteFailed(const std::string& Message) override;
    // Ends the sleep, the catalogue fetches and the loop's request.
    void Interrupt() noexcept override;
    void ThreadSleep(int32_t Time);

  private:
    // One update thread, with what it works on: declared first, freed after the thread.
    struct TPoolEntry {
        std::shared_ptr<TPeltoInfo> Dev;
        std::shared_ptr<TPeltoUpdateInfo> Upt;
        std::unique_ptr<TUpdateThread> Thread;
    };
    struct TLoopState;

    // Ends the loop's HTTP request, if one runs, so that a wake-up is not held up by it.
    void AbortRequestInProgress() noexcept;
    void Pass(TLoopState& State);
    // True when the version list came, which tells that the vendor's servers answer.
    [[nodiscard]] bool FetchCatalogues(TLoopState& State, const TServerConfig& Config);
    // Devices shown before whose checks could not be made (nothing from the server, a
    // portal's page, a device that failed them) are checked again once what they compare
    // with has arrived, so that their rows tell without the device being plugged in again.
    void RecheckDevices(TLoopState& State, bool VersionsArrived);
    void DownloadVersionUpdates(const TPeltoInfoList& Devices, const TUpdateList& Updates,
                                const TPeltoVersions& Versions, const TServerAccess& Access);
    // Devices seen before whose software installer could not be fetched (their record has
    // none, the row offers the update) get another try, so that the offer can be taken.
    void RetryVersionDownloads(const TPeltoInfoList& Devices, const TPeltoInfoList& NewDevices,
                               const TPeltoVersions& Versions, const TServerAccess& Access);
    // One kind's installer for the devices that share its record; true when any of them
    // got DownloadVersionFinished.
    [[nodiscard]] bool DownloadKind(TPeltoType Kind,
                                    const std::shared_ptr<TPeltoUpdateInfo>& Record,
                                    const TPeltoInfoList& Devices, const TPeltoVersions& Versions,
                                    const TServerAccess& Access);
    std::vector<TOnProgressEvent> GetVersionProgressHandlers(const TPeltoInfoList& Devices);
    void StartThread(std::shared_ptr<TPeltoInfo> Dev, std::shared_ptr<TPeltoUpdateInfo> Upt,
                     const TOnEndEvent& AOnFinished);
    void AppVersionPublished(const std::string& VersionText);
    void UpdateThreadTerminated(TObject* Sender);
    // Frees the update threads that have finished (joining them), and with them what they
    // alone still held. A thread inside a hand-over has not finished, so any thread may
    // call it.
    void ReapEndedThreads();

    void ConnectEvent(const TPeltoInfoList& Devices, const TConnectEvent& Event);
    void NotifyEvent(const TNotifyEvent& Event);
    void ExceptionEvent(const std::exception& E, const TExceptionEvent& Event);
    void USBArrival(TObject* Sender);
    void USBRemove(TObject* Sender);
    double GetVersion(TPeltoType Kind) const;

    // The loop's HTTP client; guarded so that RequestDetection may abort it from another
    // thread while the loop makes and frees it.
    mutable std::mutex FHttpLock;
    std::unique_ptr<THttpClient> FHttp;
    TRequestCancel FCatalogueCancel; // the loop's catalogue fetches, on their own clients
    const int32_t FUpdateInterval;
    mutable std::mutex FVersionsLock;
    TPeltoVersions FVersions{};
    const bool FAutoVersionDownload;
    std::atomic<bool> FUSBInterrupt{false};
    std::atomic<int32_t> FDetectionsLeft{0};
    std::atomic<bool> FPeltoConnectedViaActiveSync{false};
    std::unique_ptr<TComponentUSB> FComponentUsb;

    // The update threads running, and those whose end was reported (OnTerminate) and that
    // wait to be joined. A thread being cancelled is in neither: its canceller holds it.
    mutable std::mutex FPoolLock;
    std::vector<std::unique_ptr<TPoolEntry>> FThrdPool;
    std::vector<std::unique_ptr<TPoolEntry>> FEndedThreads;
    // The newer program version last reported by OnAppUpdateReady.
    mutable std::mutex FAppVersionLock;
    std::string FAppVersion;

    // Set on the user-interface thread when destruction begins: from then on no event and no
    // end of an update reaches the owner, which is going away.
    bool FOwnerLeaving = false;
    std::atomic<uint64_t> FCompletedPasses{0};
    std::atomic<bool> FAsleep{false};
    // Ends the long sleep: a USB or mount change, a stop.
    TWakeEvent FWakeEvent;
};

} // namespace pelto
