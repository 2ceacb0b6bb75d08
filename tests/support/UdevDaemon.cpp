/*
 * Makes sure that a udev daemon answers, using the machine's own if there is one and starting
 * another if not. The constructor returns at the first check that settles the matter, and an empty
 * FSkipReason means success. FDaemon and FMadeRunUdev are set only on the path that starts a
 * daemon, so the destructor leaves a machine's own udev alone.
 */
#include "tests/support/UdevDaemon.h"

#include "tests/support/RunTool.h"
#include "tests/support/WaitUntil.h"

#include <filesystem>
#include <unistd.h>

namespace pelto::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* Udevd = "/lib/systemd/systemd-udevd";

bool UdevAnswers() {
    return RunTool("udevadm control --ping --timeout=2").Ok();
}

} // namespace

UdevDaemon::UdevDaemon() {
    if (::geteuid() != 0) {
        FSkipReason = "udev of the test's own needs root";
        return;
    }
    if (UdevAnswers())
        return;
    if (!fs::exists(Udevd) || GuiProcess::FindProgram("udevadm").empty()) {
        FSkipReason = "systemd-udevd is not installed (udev)";
        FToolMissing = true;
        return;
    }
    // Asked before the start, because the daemon creates this folder itself.
    FMadeRunUdev = !fs::exists("/run/udev");
    FDaemon = std::make_unique<GuiProcess>(std::vector<std::string>{Udevd},
                                           std::map<std::string, std::string>{},
                                           FFolder.Path() + "/udevd.log");
    if (!WaitUntil(UdevAnswers, 10s))
        FSkipReason =
            "systemd-udevd does not start here: " + ReadFile(FFolder.Path() + "/udevd.log");
}

UdevDaemon::~UdevDaemon() {
    FDaemon.reset();
    // The machine had no udev before: it is left as it was.
    if (FMadeRunUdev) {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code error;
        fs::remove_all("/run/udev", error);
    }
}

} // namespace pelto::test
