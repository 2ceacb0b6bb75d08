#pragma once

#include "app/cli/StationEvent.h"
#include "device/platform/BlockMonitor.h"
#include "device/platform/MediumMount.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pelto::cli {

class TEventLoop;

// The station's own hands on media: on a machine where nobody mounts a card, it mounts
// every medium that appears and that the media rule would take (never the machine's own
// disks), and unmounts it again once its device is done. Only what it mounted itself is
// ever unmounted. Each step is told as an event ("mounted", "unmounted", "mount-failed").
class TStationMedia {
  public:
    using TReport = std::function<void(const TStationEvent&)>;
    using TClock = std::chrono::steady_clock;
    // How a release ended: Unmounted once the kernel no longer lists the card's mount.
    using TReleased = std::function<void(bool Unmounted)>;

    // Folder: where it mounts media itself (one folder per device, by the kernel's name);
    // Labels: only media with one of these labels, or any when empty; UnmountLimit: how long
    // a busy card is asked again to let go.
    TStationMedia(std::string Folder, std::vector<std::string> Labels,
                  std::chrono::seconds UnmountLimit, TReport Report);
    ~TStationMedia();
    TStationMedia(const TStationMedia&) = delete;
    TStationMedia& operator=(const TStationMedia&) = delete;

    // Starts watching the block devices and mounts those already there.
    void Start(TEventLoop& Loop);
    // Tries again, once their time has come, what udisks2 had not seen yet and the unmounts
    // of busy cards.
    void Poll();
    // When Poll has something to try again; nullopt while nothing waits.
    std::optional<TClock::time_point> NextTry() const;
    // Flushes and unmounts the medium at MountPoint when the station mounted it; Result
    // tells why ("done", ...). A busy card is asked again until the unmount limit, then
    // announced "unmount-failed" and left mounted. Released is called once that is over,
    // at once or from a later Poll. False (and Released never called) when it is not the
    // station's.
    bool Release(const std::string& MountPoint, const std::string& Result, TReleased Released);
    // Unmounts every medium the station mounted, each tried once.
    void ReleaseAll(const std::string& Result);

  private:
    enum class TState { Waiting, Mounted, Releasing, Finished };
    struct TMedium {
        platform::TUnmountedDevice Device;
        TState State = TState::Waiting;
        platform::TMountedMedium Mount;
        TClock::time_point GiveUp;
        TClock::time_point TryAt;
        std::string Why;
        TReleased Released;
    };

    void Handle(const platform::TBlockNotice& Notice);
    void Consider(const platform::TUnmountedDevice& Device);
    void TryMount(TMedium& Medium);
    void Unmount(TMedium& Medium, const std::string& Result, TClock::time_point GiveUp,
                 TReleased Released = {});
    void TryUnmount(TMedium& Medium);
    TMedium* Find(const std::string& Name);
    void Report(const char* What, const TMedium& Medium, const std::string& Result);

    std::string FFolder;
    std::vector<std::string> FLabels;
    std::chrono::seconds FUnmountLimit;
    TReport FReport;
    std::unique_ptr<platform::IBlockMonitor> FMonitor;
    std::vector<TMedium> FMedia;
};

} // namespace pelto::cli
