#pragma once

#include <functional>

namespace pelto {

// The user-interface thread's side of a blocking hand-over. The GUI implements it with
// Qt; the command-line front end and the tests with their own loops.
class IDispatcher {
  public:
    virtual ~IDispatcher() = default;
    // True on the thread that serves Post.
    virtual bool IsDispatcherThread() const = 0;
    // Queues Task to run on that thread; returns at once. Called under the hand-over's own
    // lock, so it must neither run Task in place nor wait for that thread.
    virtual void Post(std::function<void()> Task) = 0;
};

// Installs the process-wide dispatcher (nullptr removes it).
void SetDispatcher(IDispatcher* Dispatcher);
IDispatcher* GetDispatcher();

// Runs Task on the user-interface thread and waits for it. Runs it at once when called
// on that thread or when no dispatcher is installed. An exception thrown by Task is
// raised again in the caller.
void Synchronize(const std::function<void()>& Task);

// On the user-interface thread: runs the hand-overs that wait for it, first waiting up to
// TimeoutMs for one to arrive. For a wait on that thread that a worker's hand-over must not
// block (the end of a worker thread). True when any ran; nothing on other threads.
bool CheckSynchronize(int TimeoutMs);

} // namespace pelto
