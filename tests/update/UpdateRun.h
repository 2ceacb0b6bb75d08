#pragma once

#include "foundation/PeltoInfo.h"
#include "tests/support/DispatcherThread.h"
#include "tests/support/OwnedUpdateInfo.h"
#include "tests/support/Unowned.h"
#include "update/engine/UpdateThread.h"

#include <chrono>
#include <future>
#include <memory>
#include <vector>

namespace pelto::test {

// Runs update threads as the connection thread does, with a real thread playing the
// user-interface thread, and records what the device reports.
class UpdateRun : public IUpdateThreadOwner {
  public:
    UpdateRun(DispatcherThread& Ui, TPeltoInfo& Dev, TPeltoUpdateInfo& Upt)
        : FUi(Ui), FDev(Dev), FUpt(Upt) {
        FDev.Changed = [this](TObject*) {
            // Runs on the user-interface thread only.
            OffThread = OffThread || !FUi.IsDispatcherThread();
            const TUpdProgress& progress = FDev.UpdProgress[FUpt.UpdateType];
            if (States.empty() || States.back() != progress.State)
                States.push_back(progress.State);
            Percents.push_back(std::make_pair(progress.State, progress.PercentDone));
        };
    }
    // Frees the thread as its owner does, on the user-interface thread: a thread still
    // running is cancelled.
    ~UpdateRun() override {
        FUi.RunAndWait([this] { Thread.reset(); });
        FDev.Changed = nullptr;
    }

    void NewPeltoDevice() override {
        ++NewDeviceCalls;
        if (Thread)
            Thread->Terminate(); // no need to wait the full settling time in a test
    }

    // Starts the thread; it is freed by Cancel or with this run.
    void Start() {
        Thread = std::make_unique<TUpdateThread>(this, Unowned(FDev), Unowned(FUpt));
        Thread->OnFinished = [this](TObject*, bool Success) {
            FinishedOnUi = FUi.IsDispatcherThread();
            Result = Success;
        };
        Thread->OnTerminate = [this](TObject*) { FTerminated.set_value(); };
        Thread->Start();
    }
    // Waits for the end of the thread started by Start; false on a time-out.
    bool Wait(std::chrono::seconds Limit = std::chrono::seconds(60)) {
        return FTerminated.get_future().wait_for(Limit) == std::future_status::ready;
    }
    bool RunToEnd() {
        Start();
        return Wait() && Result;
    }
    // Cancels as the connection thread does: frees the thread on the user-interface thread.
    void Cancel() {
        FUi.RunAndWait([this] { Thread.reset(); });
    }

    std::unique_ptr<TUpdateThread> Thread; // freed on the user-interface thread
    bool Result = false;
    bool FinishedOnUi = false;
    bool OffThread = false;
    int NewDeviceCalls = 0;
    std::vector<TUpdateState> States;
    std::vector<std::pair<TUpdateState, int>> Percents;

  private:
    DispatcherThread& FUi;
    TPeltoInfo& FDev;
    TPeltoUpdateInfo& FUpt;
    std::promise<void> FTerminated;
};

} // namespace pelto::test
