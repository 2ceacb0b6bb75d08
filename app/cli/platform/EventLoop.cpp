#include "app/cli/platform/EventLoop.h"

#include "device/ComponentUSB.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace pelto::cli {

int MillisecondsUntil(std::optional<std::chrono::steady_clock::time_point> When) {
    if (!When)
        return -1;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(*When - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<int64_t>(left.count(), 0, INT_MAX));
}

// What both systems' loops share: the watches, the posted tasks and the device notices; the
// waiting itself is each system's own.
void TEventLoop::Watch(platform::TWaitObject Object, std::function<void()> Handler) {
    if (Object.Valid())
        FWatches.push_back({Object, std::move(Handler)});
}

void TEventLoop::Unwatch(platform::TWaitObject Object) {
    // Left in place while RunOnce goes through the watches; it drops them after.
    for (TWatch& watch : FWatches)
        if (watch.Object.Native == Object.Native)
            watch.Object = {};
}

void TEventLoop::RunPosted() {
    std::deque<std::function<void()>> tasks;
    {
        std::lock_guard guard(FLock);
        tasks.swap(FQueue);
    }
    for (auto& task : tasks)
        task();
}

void TEventLoop::WatchDeviceChanges(TComponentUSB& Usb) {
    Watch(Usb.NoticeWaitObject(), [&Usb] { Usb.HandleNotices(); });
    Watch(Usb.MountWaitObject(), [&Usb] { Usb.HandleMountChanges(); });
}

} // namespace pelto::cli
