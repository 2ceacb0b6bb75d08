#include "device/platform/MountMonitor.h"

#include "device/platform/WatchedMounts.h"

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
        : FFd(Fd), FMounts(std::move(Folders), SystemMedia) {}
    ~TMountInfoMonitor() override { ::close(FFd); }

    // /proc/self/mountinfo reports a change as urgent data (POLLPRI).
    TWaitObject WaitObject() const override { return {FFd, TWaitObject::Urgent}; }

    std::vector<TMountChange> TakeChanges() override { return FMounts.TakeChanges(); }

  private:
    int FFd;
    TWatchedMounts FMounts;
};

} // namespace

std::unique_ptr<IMountMonitor> CreateMountMonitor(std::vector<std::string> Folders,
                                                  bool SystemMedia) {
    const int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // A folder named through a link is mounted on under its real path.
    const size_t named = Folders.size();
    // The bound is fixed beforehand because push_back grows the list; an index survives the
    // reallocation.
    for (size_t i = 0; i < named; ++i) {
        std::error_code error;
        const std::string real = std::filesystem::weakly_canonical(Folders[i], error).string();
        if (!error && !real.empty())
            Folders.push_back(real);
    }
    // Points are compared as whole strings and come without a trailing '/'; "/" itself stays.
    for (std::string& folder : Folders)
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
    return std::make_unique<TMountInfoMonitor>(fd, std::move(Folders), SystemMedia);
}

} // namespace pelto::platform
