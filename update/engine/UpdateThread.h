#pragma once

#include "foundation/Object.h"
#include "foundation/PeltoInfo.h"
#include "foundation/PeltoUpdateInfo.h"
#include "foundation/Result.h"
#include "foundation/TransferEvents.h"
#include "foundation/WorkerThread.h"
#include "update/download/ServerAccess.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace pelto {

class TDeviceStorage;
class THttpClient;
class TUpdateKeeper;

// What an update thread asks of the connection thread that started it.
class IUpdateThreadOwner {
  public:
    virtual ~IUpdateThreadOwner() = default;
    // After a repair: forget the ActiveSync state and look for devices again at once.
    virtual void NewPeltoDevice() = 0;
};

// One update of one device (or its repair) on a thread of its own. Created suspended; Start
// runs Execute once. After Execute, OnTerminate runs on the user-interface thread, and then
// Finished holds. The owner frees the object, which joins the thread. Reports go through
// the device object, whose handlers hand over to the user-interface thread.
class TUpdateThread : public TObject, public TWorkerThread {
  public:
    // The thread holds Dev and Upt until it is freed: a device reported gone, or a record
    // dropped by its pass, lives on while the update still reports to it.
    TUpdateThread(IUpdateThreadOwner* Parent, std::shared_ptr<TPeltoInfo> Dev,
                  std::shared_ptr<TPeltoUpdateInfo> Upt);
    // Cancels a thread still running: aborts the request in progress, sets Terminated and
    // waits for Execute to return. On the user-interface thread the thread's hand-overs are
    // served meanwhile, so UpdateFinished still reaches the device. Never from the thread's
    // own hand-overs (OnTerminate, OnFinished), which it would wait for.
    ~TUpdateThread() override;
    TUpdateThread(const TUpdateThread&) = delete;
    TUpdateThread& operator=(const TUpdateThread&) = delete;

    // Start, Terminate, Terminated, and Finished: true once the thread has made its last
    // hand-over (OnTerminate), so that freeing it then only joins a thread that is returning.
    using TWorkerThread::Finished;
    using TWorkerThread::Start;
    using TWorkerThread::Terminate;
    using TWorkerThread::Terminated;

    // Identity, not content: only the very objects given to the constructor match.
    bool EqualsUpdate(const TPeltoInfo* Dev, const TPeltoUpdateInfo* Upt) const;

    // Null outside Execute.
    THttpClient* Http() const;
    // Set before Start.
    TOnEndEvent OnFinished;
    TNotifyEvent OnTerminate;

    // How long a successful repair waits for the device to be looked for again.
    static constexpr int RepairSettleMs = 5000;

  protected:
    void Execute() override;
    void ExecuteFailed(const std::string& Message) override;
    // OnTerminate, handed over.
    void Ending() override;
    // Aborts the request in progress.
    void Interrupt() noexcept override;

    // Each says why it failed: a full card or a device gone ends what is left of the update,
    // where a file that the server lacks is only that file's loss.
    TStatus UpdateVersion();
    TStatus UpdateAirspace();
    TStatus UpdateFlarm();
    TStatus UpdateMaps();
    TStatus ReplacementProved(const std::string& Name, const std::string& Local,
                              const std::string& Target);
    TStatus Repair();

    // Copies a local file onto the device to the device-relative Destination, inside this
    // thread's Remote API session on ActiveSync. On a drive the file appears under its name
    // only when complete.
    TStatus UpdateCopyFileWithProgress(const std::string& Source, const std::string& Destination,
                                       const TOnProgressEvent& ProgressEvent,
                                       const TTerminatedQueryEvent& TerminatedQuery);

    // DeviceGone when the drive's medium went since the update began (unmounted or pulled).
    TStatus MediumPresent() const;
    // The device's storage, opened on first use by this thread.
    TDeviceStorage& Storage();

    void UpdateProgress(TObject* Sender, uint8_t PercentDone, double TimeLeft, double Rate);
    void DownloadProgress(TObject* Sender, uint8_t PercentDone, double TimeLeft, double Rate);
    void UpdateFinished(TObject* Sender, bool Success);
    void TerminatedQueryActiveSync(TObject* Sender, bool& bTerminated);

  private:
    TStatus RunProcedure();
    // Makes the software folders and finds what a repair must write; false when the
    // software folder cannot be made.
    [[nodiscard]] bool CheckForRepair(TPeltoType Kind, bool& NeedMarker, bool& NeedExecutable);
    TOnProgressEvent Bound(void (TUpdateThread::*Handler)(TObject*, uint8_t, double, double));
    TTerminatedQueryEvent TerminatedQuery();
    TUpdProgress& Progress();

    IUpdateThreadOwner* FParent;
    const std::shared_ptr<TPeltoInfo> FDev;
    const std::shared_ptr<TPeltoUpdateInfo> FUpt;
    // What the update replaces, kept; outlives the storage that reports to it.
    std::unique_ptr<TUpdateKeeper> FKeeper;
    std::unique_ptr<TDeviceStorage> FStorage;

    // The servers as the thread read them when it began; its downloads all use this edition.
    TServerAccess FAccess;
    mutable std::mutex FHttpLock;
    std::unique_ptr<THttpClient> FHttp;

    // What the drive's root was when the update began: a medium unmounted meanwhile leaves
    // its mount point behind, and nothing may be written there.
    std::optional<std::pair<uint64_t, uint64_t>> FMedium;
};

} // namespace pelto
