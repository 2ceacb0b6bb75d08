/*
 * Mounts removable media for the station and gives them back. Notices from the block monitor, and
 * the devices present at the start, go through Consider, which keeps the suitable ones in FMedia
 * and tries them at once. Poll repeats tries that are still waiting, so it has to be called
 * regularly. A medium ends as Finished, whether it was refused, failed or unmounted, and stays so
 * until it is pulled out.
 */
#include "app/cli/StationMedia.h"

#include "app/cli/EventLoop.h"
#include "device/DriveIdentification.h"
#include "device/platform/RemovableMedia.h"
#include "device/platform/UdisksHints.h"

#include <algorithm>

namespace pelto::cli {
namespace {

// udisks2 hears of a device from the same notice as the station, and may be a little later.
constexpr std::chrono::seconds UdisksLag{10};

std::string WithoutTrailingSlash(std::string Path) {
    // The root folder keeps its slash, while "/media/card//" becomes "/media/card".
    while (Path.size() > 1 && Path.back() == '/')
        Path.pop_back();
    return Path;
}

} // namespace

TStationMedia::TStationMedia(std::string Folder, std::vector<std::string> Labels, TReport Report)
    : FFolder(std::move(Folder)), FLabels(std::move(Labels)), FReport(std::move(Report)) {}

TStationMedia::~TStationMedia() = default;

void TStationMedia::Start(TEventLoop& Loop) {
    FMonitor = platform::CreateBlockMonitor();
    // Without a monitor FMedia stays empty, and Poll, Release and ReleaseAll find nothing to do.
    if (!FMonitor)
        return;
    // Watching begins before the present devices are listed, so one that arrives in between is not
    // missed. If it shows up both ways, Handle skips the name it already knows.
    Loop.Watch(FMonitor->FileDescriptor(), [this] {
        for (const platform::TBlockNotice& notice : FMonitor->TakeNotices())
            Handle(notice);
    });
    for (const platform::TUnmountedDevice& device : FMonitor->Present())
        Consider(device);
}

TStationMedia::TMedium* TStationMedia::Find(const std::string& Name) {
    const auto it = std::find_if(FMedia.begin(), FMedia.end(), [&Name](const TMedium& medium) {
        return medium.Device.Name == Name;
    });
    return it == FMedia.end() ? nullptr : &*it;
}

// A medium that was never mounted has no mount point to tell, so PELTO_MEDIUM is what identifies
// it in a mount-failed event.
void TStationMedia::Report(const char* What, const TMedium& Medium, const std::string& Result) {
    TStationEvent event;
    event.Set("PELTO_EVENT", What)
        .Set("PELTO_DEVICE", Medium.Mount.MountPoint)
        .Set("PELTO_MEDIUM", "/dev/" + Medium.Device.Name)
        .Set("PELTO_RESULT", Result);
    FReport(event);
}

void TStationMedia::Handle(const platform::TBlockNotice& Notice) {
    TMedium* known = Find(Notice.Device.Name);
    if (!Notice.Gone) {
        // Further notices about a known medium change nothing; above all, one already given back
        // is not mounted again.
        if (!known)
            Consider(Notice.Device);
        return;
    }
    if (!known)
        return;
    // Pulled out while mounted: nothing can be written to it any more.
    if (known->State == TState::Mounted)
        Unmount(*known, "pulled");
    const std::string name = Notice.Device.Name;
    // Forgetting the entry is what lets the same device name be taken up anew when it comes back.
    std::erase_if(FMedia, [&name](const TMedium& medium) { return medium.Device.Name == name; });
}

void TStationMedia::Consider(const platform::TUnmountedDevice& Device) {
    // Devices turned away here or by the label check are not stored, so a later notice about them
    // is judged afresh. An empty label list lets any label through.
    if (Device.FsUsage != "filesystem")
        return;
    if (!FLabels.empty() &&
        std::find(FLabels.begin(), FLabels.end(), Device.Label) == FLabels.end())
        return;
    TMedium medium;
    medium.Device = Device;
    medium.GiveUp = std::chrono::steady_clock::now() + UdisksLag;
    FMedia.push_back(medium);
    // The stored entry is passed, not the local copy, because TryMount writes the state and the
    // mount into it.
    TryMount(FMedia.back());
}

void TStationMedia::TryMount(TMedium& Medium) {
    // Asked again on every try: udisks2 may only now say that it is the machine's own.
    if (!platform::MayMountHere(Medium.Device, FFolder + "/" + Medium.Device.Name)) {
        Medium.State = TState::Finished;
        return;
    }
    std::string error;
    const std::optional<platform::TMountedMedium> mounted =
        platform::MountMedium(Medium.Device, FFolder, error);
    if (!mounted) {
        // Only this error is worth another try: the state is left alone and nothing is reported,
        // so Poll asks again. After 3 seconds the medium goes on waiting; from 10 seconds on the
        // same error is final and reported.
        if (error.starts_with(platform::UnknownDevice) &&
            std::chrono::steady_clock::now() < Medium.GiveUp)
            return;
        Medium.State = TState::Finished;
        Report("mount-failed", Medium, error);
        return;
    }
    // Stored before the check for a Pelto, as Unmount and Report read the mount from the entry.
    Medium.Mount = *mounted;
    Medium.State = TState::Mounted;
    Report("mounted", Medium, mounted->ByUdisks ? "udisks2" : "station");
    // A medium that holds no Pelto is given back at once.
    if (!HoldsPelto(mounted->MountPoint))
        Unmount(Medium, "not-a-pelto");
}

void TStationMedia::Poll() {
    for (TMedium& medium : FMedia)
        if (medium.State == TState::Waiting)
            TryMount(medium);
}

void TStationMedia::Unmount(TMedium& Medium, const std::string& Result) {
    // Given back whatever comes of it: it is not mounted again until it comes anew.
    Medium.State = TState::Finished;
    std::string error;
    // "pulled" is more than a word for the event: it also sets the flag for a medium that is
    // already gone, so the text must match the one Handle passes.
    if (platform::UnmountMedium(Medium.Mount, Result == "pulled", error))
        Report("unmounted", Medium, Result);
    else
        Report("unmount-failed", Medium, error);
}

// False means that the mount point is not one this class mounted, or was given back before; such a
// mount is left as it is. The trailing slash is removed because the caller's path may have one,
// while the text comparison is exact.
bool TStationMedia::Release(const std::string& MountPoint, const std::string& Result) {
    const std::string point = WithoutTrailingSlash(MountPoint);
    for (TMedium& medium : FMedia)
        if (medium.State == TState::Mounted && medium.Mount.MountPoint == point) {
            Unmount(medium, Result);
            return true;
        }
    return false;
}

void TStationMedia::ReleaseAll(const std::string& Result) {
    // Waiting media are passed over, having nothing to unmount. A failed unmount is reported but
    // not tried again, as Unmount has already set the state to Finished.
    for (TMedium& medium : FMedia)
        if (medium.State == TState::Mounted)
            Unmount(medium, Result);
}

} // namespace pelto::cli
