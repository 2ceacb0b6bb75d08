#include "app/cli/StationMedia.h"

#include "app/cli/platform/EventLoop.h"
#include "device/drive/DriveIdentification.h"
#include "device/platform/RemovableMedia.h"
#include "device/platform/UdisksHints.h"
#include "foundation/Log.h"

#include <algorithm>

namespace pelto::cli {
namespace {

// udisks2 hears of a device from the same notice as the station, and may be a little later;
// it is asked again this often meanwhile.
constexpr std::chrono::seconds UdisksLag{10};
constexpr std::chrono::milliseconds UdisksRetry{250};
// A busy card (a file still open on it) is asked again this often to let go.
constexpr std::chrono::milliseconds UnmountRetry{500};

std::string WithoutTrailingSlash(std::string Path) {
    // The root folder keeps its slash, while "/media/card//" becomes "/media/card".
    while (Path.size() > 1 && Path.back() == '/')
        Path.pop_back();
    return Path;
}

} // namespace

TStationMedia::TStationMedia(std::string Folder, std::vector<std::string> Labels,
                             std::chrono::seconds UnmountLimit, TReport Report)
    : FFolder(std::move(Folder)), FLabels(std::move(Labels)), FUnmountLimit(UnmountLimit),
      FReport(std::move(Report)) {}

TStationMedia::~TStationMedia() = default;

void TStationMedia::Start(TEventLoop& Loop) {
    FMonitor = platform::CreateBlockMonitor();
    if (!FMonitor)
        return;
    Loop.Watch(FMonitor->WaitObject(), [this] {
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
        if (!known)
            Consider(Notice.Device);
        return;
    }
    if (!known)
        return;
    // Pulled out while mounted, or while a busy card was being asked to let go: nothing can
    // be written to it any more.
    if (known->State == TState::Releasing) {
        known->Why = "pulled";
        TryUnmount(*known);
    } else if (known->State == TState::Mounted) {
        Unmount(*known, "pulled", TClock::now());
    }
    const std::string name = Notice.Device.Name;
    std::erase_if(FMedia, [&name](const TMedium& medium) { return medium.Device.Name == name; });
}

void TStationMedia::Consider(const platform::TUnmountedDevice& Device) {
    if (Device.FsUsage != "filesystem")
        return;
    if (!FLabels.empty() &&
        std::find(FLabels.begin(), FLabels.end(), Device.Label) == FLabels.end())
        return;
    TMedium medium;
    medium.Device = Device;
    medium.GiveUp = TClock::now() + UdisksLag;
    FMedia.push_back(medium);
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
        const TClock::time_point now = TClock::now();
        if (error.starts_with(platform::UnknownDevice) && now < Medium.GiveUp) {
            Medium.TryAt = std::min(now + UdisksRetry, Medium.GiveUp);
            return;
        }
        Medium.State = TState::Finished;
        Report("mount-failed", Medium, error);
        return;
    }
    Medium.Mount = *mounted;
    Medium.State = TState::Mounted;
    Report("mounted", Medium, mounted->ByUdisks ? "udisks2" : "station");
    // A medium that holds no Pelto is given back at once.
    if (!HoldsPelto(mounted->MountPoint))
        Unmount(Medium, "not-a-pelto", TClock::now() + FUnmountLimit);
}

void TStationMedia::Poll() {
    const TClock::time_point now = TClock::now();
    for (TMedium& medium : FMedia) {
        if (medium.TryAt > now)
            continue;
        if (medium.State == TState::Waiting)
            TryMount(medium);
        else if (medium.State == TState::Releasing)
            TryUnmount(medium);
    }
}

std::optional<TStationMedia::TClock::time_point> TStationMedia::NextTry() const {
    std::optional<TClock::time_point> next;
    for (const TMedium& medium : FMedia)
        if ((medium.State == TState::Waiting || medium.State == TState::Releasing) &&
            (!next || medium.TryAt < *next))
            next = medium.TryAt;
    return next;
}

void TStationMedia::Unmount(TMedium& Medium, const std::string& Result, TClock::time_point GiveUp,
                            TReleased Released) {
    // Given back whatever comes of it: it is not mounted again until it comes anew.
    Medium.State = TState::Releasing;
    Medium.Why = Result;
    Medium.GiveUp = GiveUp;
    Medium.Released = std::move(Released);
    Medium.TryAt = {};
    TryUnmount(Medium);
}

void TStationMedia::TryUnmount(TMedium& Medium) {
    const bool pulled = Medium.Why == "pulled";
    std::string error;
    const bool unmounted = platform::UnmountMedium(Medium.Mount, pulled, error);
    const TClock::time_point now = TClock::now();
    if (!unmounted && !pulled && now < Medium.GiveUp) {
        if (Medium.TryAt == TClock::time_point{})
            WriteLog("Station: /dev/" + Medium.Device.Name + " did not let go (" + error +
                     "); asked again");
        Medium.TryAt = std::min(now + UnmountRetry, Medium.GiveUp);
        return;
    }
    Medium.State = TState::Finished;
    if (unmounted)
        Report("unmounted", Medium, Medium.Why);
    else
        Report("unmount-failed", Medium, error);
    // A card pulled before it was let go was not given back as it should have been.
    if (TReleased released = std::move(Medium.Released))
        released(unmounted && !pulled);
}

bool TStationMedia::Release(const std::string& MountPoint, const std::string& Result,
                            TReleased Released) {
    const std::string point = WithoutTrailingSlash(MountPoint);
    for (TMedium& medium : FMedia)
        if (medium.State == TState::Mounted && medium.Mount.MountPoint == point) {
            Unmount(medium, Result, TClock::now() + FUnmountLimit, std::move(Released));
            return true;
        }
    return false;
}

void TStationMedia::ReleaseAll(const std::string& Result) {
    // Stopping waits for nobody: a card that is still busy is told "unmount-failed".
    for (TMedium& medium : FMedia) {
        if (medium.State == TState::Mounted)
            Unmount(medium, Result, TClock::now());
        else if (medium.State == TState::Releasing) {
            medium.GiveUp = TClock::now();
            TryUnmount(medium);
        }
    }
}

} // namespace pelto::cli
