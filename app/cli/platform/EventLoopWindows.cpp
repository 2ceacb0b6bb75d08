#include "app/cli/platform/EventLoop.h"

#include "app/cli/platform/ConsoleStop.h"
#include "device/ComponentUSB.h"

#include <windows.h>

namespace pelto::cli {
namespace {

HANDLE Handle(intptr_t Native) {
    return reinterpret_cast<HANDLE>(Native);
}

bool Marked(HANDLE Object) {
    return WaitForSingleObject(Object, 0) == WAIT_OBJECT_0;
}

// The window messages of this thread: the hidden window's notices, a cross-process
// SendMessage included, arrive here.
void ServeMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

} // namespace

TEventLoop::TEventLoop()
    : FThreadId(std::this_thread::get_id()),
      FWakeFd(reinterpret_cast<intptr_t>(CreateEventW(nullptr, FALSE, FALSE, nullptr))),
      FSignalFd(platform::ConsoleStopEvent()) {
    if (FWakeFd == 0)
        FWakeFd = -1;
    SetDispatcher(this);
}

TEventLoop::~TEventLoop() {
    SetDispatcher(nullptr);
    RunPosted();
    // The stop event is the process's, for a stop guard after the loop.
    if (FWakeFd >= 0)
        CloseHandle(Handle(FWakeFd));
}

bool TEventLoop::IsDispatcherThread() const {
    return std::this_thread::get_id() == FThreadId;
}

void TEventLoop::Post(std::function<void()> Task) {
    {
        std::lock_guard guard(FLock);
        FQueue.push_back(std::move(Task));
    }
    SetEvent(Handle(FWakeFd));
}

bool TEventLoop::RunOnce(int TimeoutMs) {
    std::vector<HANDLE> handles;
    if (FWakeFd >= 0)
        handles.push_back(Handle(FWakeFd));
    if (FSignalFd >= 0)
        handles.push_back(Handle(FSignalFd));
    const size_t first = handles.size();
    // One wait takes so many objects, the thread's message queue aside; the rest are looked
    // at after it.
    for (const TWatch& watch : FWatches)
        if (handles.size() < MAXIMUM_WAIT_OBJECTS - 1)
            handles.push_back(Handle(watch.Object.Native));
    const size_t watched = FWatches.size();
    const DWORD woke = MsgWaitForMultipleObjectsEx(
        static_cast<DWORD>(handles.size()), handles.data(),
        TimeoutMs < 0 ? INFINITE : static_cast<DWORD>(TimeoutMs), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    // The wait itself took the mark of an auto-reset event that woke it.
    const size_t wokeBy = woke - WAIT_OBJECT_0;
    const auto marked = [&](size_t Index, HANDLE Object) {
        return Index == wokeBy || Marked(Object);
    };
    ServeMessages();
    RunPosted();
    if (FSignalFd >= 0 && marked(FWakeFd >= 0 ? 1 : 0, Handle(FSignalFd)))
        FInterrupted = true;
    // A handler may add watches (and so move the list): only those waited on are looked
    // at, each through a copy of its handler.
    for (size_t i = 0; i < watched; ++i) {
        const platform::TWaitObject object = FWatches[i].Object;
        if (object.Valid() && marked(first + i, Handle(object.Native))) {
            const std::function<void()> handler = FWatches[i].Handler;
            handler();
        }
    }
    std::erase_if(FWatches, [](const TWatch& watch) { return !watch.Object.Valid(); });
    return !FInterrupted;
}

} // namespace pelto::cli
