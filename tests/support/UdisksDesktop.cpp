/*
 * Stacks udev, a private D-Bus system bus and udisksd, waiting for each before starting the next,
 * and drives the result through udisksctl. The constructor stops at the first obstacle and leaves
 * its reason in FSkipReason. Requests to udisks2 go through Ctl, which names the private bus, so
 * the machine's own bus is not involved. SetUpLoop records its devices and rule file, and the
 * destructor undoes them while the daemons still run.
 */
#include "tests/support/UdisksDesktop.h"

#include "tests/support/WaitUntil.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace pelto::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* Udisksd = "/usr/libexec/udisks2/udisksd";
// Root needs no authorization; nothing may wait for a password prompt.
constexpr const char* NoQuestions = " --no-user-interaction";

std::string FirstLine(const std::string& Text) {
    return Text.substr(0, Text.find('\n'));
}

} // namespace

UdisksDesktop::UdisksDesktop() {
    if (::geteuid() != 0) {
        FSkipReason = "udisks2 of the test's own needs root";
        return;
    }
    for (const std::string program : {"udisksctl", "dbus-daemon", "udevadm", "losetup"})
        if (GuiProcess::FindProgram(program).empty()) {
            FSkipReason = program + " is not installed (udisks2, dbus, udev, mount)";
            FToolMissing = true;
            return;
        }
    if (!fs::exists(Udisksd)) {
        FSkipReason = "udisksd is not installed (udisks2)";
        FToolMissing = true;
        return;
    }
    // Prints the first unused loop device and fails when there is none, without setting anything
    // up.
    if (!RunTool("losetup -f").Ok()) {
        FSkipReason = "no free loop device here";
        return;
    }
    // udisks2 learns of devices from udev.
    FUdev = std::make_unique<UdevDaemon>();
    if (!FUdev->Running()) {
        FSkipReason = FUdev->SkipReason();
        FToolMissing = FUdev->ToolMissing();
        return;
    }
    const std::string socket = FFolder.Path() + "/system_bus_socket";
    FBusAddress = "unix:path=" + socket;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before dbus-daemon reads it. The open policy is needed because a bus without allow rules
    // would keep udisksd from owning its name.
    std::ofstream(FFolder.Path() + "/bus.conf")
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>system</type><listen>"
        << FBusAddress
        << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
           "<allow user=\"*\"/><allow own=\"*\"/><allow send_destination=\"*\"/>"
           "<allow receive_sender=\"*\"/></policy></busconfig>\n";
    // With --nofork the daemon stays the child that FBus holds, instead of detaching into a
    // process that FBus does not know.
    FBus = std::make_unique<GuiProcess>(
        std::vector<std::string>{GuiProcess::FindProgram("dbus-daemon"), "--nofork",
                                 "--config-file=" + FFolder.Path() + "/bus.conf"},
        std::map<std::string, std::string>{}, FFolder.Path() + "/bus.log");
    if (!WaitUntil([&] { return fs::exists(socket); }, 10s)) {
        FSkipReason = "dbus-daemon does not start here: " + ReadFile(FFolder.Path() + "/bus.log");
        return;
    }
    FUdisks = std::make_unique<GuiProcess>(
        std::vector<std::string>{Udisksd},
        std::map<std::string, std::string>{{"DBUS_SYSTEM_BUS_ADDRESS", FBusAddress}},
        FFolder.Path() + "/udisksd.log");
    // A running process is not enough: status succeeds once udisksd answers on the bus.
    if (!WaitUntil([&] { return Ctl("status").Ok(); }, 20s))
        FSkipReason = "udisksd does not start here: " + ReadFile(FFolder.Path() + "/udisksd.log");
}

UdisksDesktop::~UdisksDesktop() {
    // Needs udisksd and the bus alive, so it precedes the resets below. The unmount result is
    // ignored, since a device may never have been mounted; losetup steps in where udisks2 does not
    // delete the loop.
    for (const std::string& loop : FLoops) {
        Ctl("unmount -b " + loop + NoQuestions);
        if (!Ctl("loop-delete -b " + loop + NoQuestions).Ok())
            RunTool("losetup -d " + loop);
    }
    if (!FRules.empty()) {
        fs::remove(FRules);
        // Makes udev forget the rule whose file has just gone.
        RunTool("udevadm control --reload");
    }
    // Reverse order of the start: udisksd uses both the bus and udev.
    FUdisks.reset();
    FBus.reset();
    FUdev.reset();
}

ToolResult UdisksDesktop::Ctl(const std::string& Arguments) {
    // Arguments is appended as it stands, without quoting, so a path in it must be a single plain
    // word.
    return RunTool("DBUS_SYSTEM_BUS_ADDRESS=" + FBusAddress + " udisksctl " + Arguments);
}

std::string UdisksDesktop::SetUpLoop(const std::string& Image, bool UserMedium) {
    if (UserMedium) {
        // What udisks2 reads to take a device for a card in a reader rather than a disk of
        // the machine; only for this image.
        FRules = "/run/udev/rules.d/99-pelto-test-" + std::to_string(::getpid()) + ".rules";
        // The rule has to be loaded before loop-setup below, because udev applies it when it
        // handles the device's event.
        fs::create_directories("/run/udev/rules.d");
        // Appending keeps the rules of earlier images, as the file name varies by process and not
        // by image. The path is made canonical to match the resolved one the kernel reports as
        // backing file; canonical throws if the image does not exist.
        std::ofstream(FRules, std::ios::app)
            << "SUBSYSTEM==\"block\", ATTR{loop/backing_file}==\"" << fs::canonical(Image).string()
            << "\", ENV{UDISKS_SYSTEM}=\"0\"\n";
        RunTool("udevadm control --reload");
    }
    const ToolResult setUp = Ctl("loop-setup -f " + Image + NoQuestions);
    // "Mapped file IMAGE as /dev/loopN."
    const size_t at = setUp.Output.rfind(" as /dev/");
    if (!setUp.Ok() || at == std::string::npos)
        return {};
    // The search ran from the end because the image's path could contain the same words. From
    // "Mapped file /tmp/a.img as /dev/loop3." the offset 4 skips " as " and leaves "/dev/loop3.",
    // whose full stop then goes.
    std::string device = FirstLine(setUp.Output.substr(at + 4));
    if (device.ends_with('.'))
        device.pop_back();
    FLoops.push_back(device);
    // Lets udev finish the new device's events, so that a caller does not meet it half described.
    RunTool("udevadm settle --timeout=10");
    return device;
}

std::string UdisksDesktop::Mount(const std::string& Device) {
    // "Mounted /dev/loopN at /media/root/LABEL"
    const ToolResult mounted = Ctl("mount -b " + Device + NoQuestions);
    // Searched from the front, unlike in SetUpLoop: the device path comes first and has no spaces,
    // while a label may itself contain " at ".
    const size_t at = mounted.Output.find(" at ");
    if (!mounted.Ok() || at == std::string::npos)
        return {};
    std::string point = FirstLine(mounted.Output.substr(at + 4));
    if (point.ends_with('.'))
        point.pop_back();
    return point;
}

bool UdisksDesktop::Unmount(const std::string& Device) {
    return Ctl("unmount -b " + Device + NoQuestions).Ok();
}

std::string UdisksDesktop::HintSystem(const std::string& Device) {
    const ToolResult info = Ctl("info -b " + Device);
    const size_t at = info.Output.find("HintSystem:");
    if (at == std::string::npos)
        return {};
    // 11 is the length of "HintSystem:". The value follows after padding, so "HintSystem:
    // false" gives "false"; a value of blanks alone is erased whole, as find_first_not_of then
    // returns npos.
    std::string value = FirstLine(info.Output.substr(at + 11));
    value.erase(0, value.find_first_not_of(' '));
    return value;
}

} // namespace pelto::test
