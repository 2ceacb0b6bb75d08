#include "device/platform/MountMonitor.h"

#include "device/platform/RemovableMedia.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace pelto::platform {
namespace {

// /proc/self/mountinfo signals POLLPRI on every change of the mount table; the table is
// read again then and compared with the last one.
class TMountInfoMonitor : public IMountMonitor {
  public:
    TMountInfoMonitor(int Fd, std::vector<std::string> Folders, bool SystemMedia)
        : FFd(Fd), FFolders(std::move(Folders)), FSystemMedia(SystemMedia), FLast(Watched()) {}
    ~TMountInfoMonitor() override { ::close(FFd); }

    // /proc/self/mountinfo reports a change as urgent data (POLLPRI).
    TWaitObject WaitObject() const override { return {FFd, TWaitObject::Urgent}; }

    std::vector<TMountChange> TakeChanges() override {
        std::vector<std::string> now = Watched();
        std::vector<TMountChange> changes;
        for (const std::string& gone : FLast)
            if (std::find(now.begin(), now.end(), gone) == now.end())
                changes.push_back({false, gone});
        for (const std::string& added : now)
            if (std::find(FLast.begin(), FLast.end(), added) == FLast.end())
                changes.push_back({true, added});
        FLast = std::move(now);
        return changes;
    }

  private:
    std::vector<std::string> Watched() const {
        std::vector<std::string> points = ListWatchedMountPoints(FFolders, FSystemMedia);
        // A mount point stacked twice counts once.
        std::sort(points.begin(), points.end());
        points.erase(std::unique(points.begin(), points.end()), points.end());
        return points;
    }

    int FFd;
    std::vector<std::string> FFolders;
    bool FSystemMedia;
    std::vector<std::string> FLast;
};

} // namespace

std::unique_ptr<IMountMonitor> CreateMountMonitor(std::vector<std::string> Folders,
                                                  bool SystemMedia) {
    const int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // A folder named through a link is mounted on under its real path.
    const size_t named = Folders.size();
    for (size_t i = 0; i < named; ++i) {
        std::error_code error;
        const std::string real = std::filesystem::weakly_canonical(Folders[i], error).string();
        if (!error && !real.empty())
            Folders.push_back(real);
    }
    for (std::string& folder : Folders)
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
    return std::make_unique<TMountInfoMonitor>(fd, std::move(Folders), SystemMedia);
}

} // namespace pelto::platform
