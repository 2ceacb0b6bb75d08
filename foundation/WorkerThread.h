#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace pelto {

// A long task of the core on a thread of its own, started and stopped by the
// user-interface thread: Start runs Execute once; Terminate asks it to stop; Stop waits for
// its end. Its end is the thread's last act: Finished holds once Execute and Ending have
// returned, and from then on the owner may free the object, which only joins a thread that
// is returning.
class TWorkerThread {
  public:
    virtual ~TWorkerThread();
    TWorkerThread(const TWorkerThread&) = delete;
    TWorkerThread& operator=(const TWorkerThread&) = delete;

    // Runs Execute on a new thread; nothing once started or stopped.
    void Start();
    // From any thread: asks Execute to stop at its next step and interrupts what it waits
    // for (Interrupt); does not wait.
    void Terminate() noexcept;
    bool Terminated() const { return FTerminated.load(); }
    bool Finished() const { return FFinished.load(); }

  protected:
    TWorkerThread() = default;

    virtual void Execute() = 0;
    // An error escaped Execute; Message says what, for the log. The thread then ends as
    // after a return.
    virtual void ExecuteFailed(const std::string& Message) = 0;
    // On the thread after Execute, before Finished holds: its last hand-over goes here.
    virtual void Ending() {}
    // Ends what Execute waits for (a request, a wake event). Terminate calls it, and Stop
    // again and again while it waits: a request begun after the first call is ended too.
    virtual void Interrupt() noexcept {}

    // Terminates and waits for the end, then joins. On the user-interface thread the
    // thread's hand-overs are served meanwhile, so one that waits inside a hand-over still
    // ends. Called by the derived destructor, while Interrupt and Ending are still its own;
    // never from the thread's own hand-overs, which it would wait for.
    void Stop();
    // Waits up to Time, ending early once Terminate was called.
    void SleepUnlessTerminated(std::chrono::milliseconds Time);

  private:
    void Run();

    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFinished{false};
    std::mutex FStateLock;
    std::condition_variable FStateChanged; // Terminate, and the end of the thread
    std::thread FThread;
};

} // namespace pelto
