#include "device/platform/MountMonitor.h"

#include "device/platform/NoticeWindowWindows.h"
#include "device/platform/WatchedMounts.h"

namespace pelto::platform {
namespace {

// Windows mounts a medium itself and says so with a volume broadcast (a card pushed into a
// reader that was already plugged in brings no USB notice). On each the watched drives are
// looked at again and compared with the last look.
class TVolumeMonitor : public IMountMonitor {
  public:
    TVolumeMonitor(std::unique_ptr<TNoticeWindow> Window, std::vector<std::string> Folders,
                   bool SystemMedia)
        : FWindow(std::move(Window)), FMounts(std::move(Folders), SystemMedia) {}

    TWaitObject WaitObject() const override { return FWindow->WaitObject(); }

    std::vector<TMountChange> TakeChanges() override {
        bool any = false;
        while (FWindow->Next())
            any = true;
        return any ? FMounts.TakeChanges() : std::vector<TMountChange>{};
    }

  private:
    std::unique_ptr<TNoticeWindow> FWindow;
    TWatchedMounts FMounts;
};

} // namespace

std::unique_ptr<IMountMonitor> CreateMountMonitor(std::vector<std::string> Folders,
                                                  bool SystemMedia) {
    auto window = TNoticeWindow::Create(
        [](const TDeviceBroadcast& Broadcast) { return Broadcast.DeviceType == DBT_DEVTYP_VOLUME; },
        false);
    if (!window)
        return nullptr;
    return std::make_unique<TVolumeMonitor>(std::move(window), std::move(Folders), SystemMedia);
}

} // namespace pelto::platform
