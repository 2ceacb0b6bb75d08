#pragma once

#include "app/cli/StationEvent.h"
#include "device/platform/BlockMonitor.h"
#include "device/platform/MediumMount.h"

#include <chrono>
#include <functional>
#include <memory>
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

    // Folder: where it mounts media itself (one folder per device, by the kernel's name);
    // Labels: only media with one of these labels, or any when empty.
    TStationMedia(std::string Folder, std::vector<std::string> Labels, TReport Report);
    ~TStationMedia();
    TStationMedia(const TStationMedia&) = delete;
    TStationMedia& operator=(const TStationMedia&) = delete;

    // Starts watching the block devices and mounts those already there.
    void Start(TEventLoop& Loop);
    // Tries again what udisks2 had not seen yet; call it now and then.
    void Poll();
    // Unmounts the medium at MountPoint when the station mounted it; Result tells why
    // ("done", ...). False when it is not the station's.
    bool Release(const std::string& MountPoint, const std::string& Result);
    // Unmounts every medium the station mounted.
    void ReleaseAll(const std::string& Result);

  private:
    enum class TState { Waiting, Mounted, Finished };
    struct TMedium {
        platform::TUnmountedDevice Device;
        TState State = TState::Waiting;
        platform::TMountedMedium Mount;
        std::chrono::steady_clock::time_point GiveUp;
    };

    void Handle(const platform::TBlockNotice& Notice);
    void Consider(const platform::TUnmountedDevice& Device);
    void TryMount(TMedium& Medium);
    void Unmount(TMedium& Medium, const std::string& Result);
    TMedium* Find(const std::string& Name);
    void Report(const char* What, const TMedium& Medium, const std::string& Result);

    std::string FFolder;
    std::vector<std::string> FLabels;
    TReport FReport;
    std::unique_ptr<platform::IBlockMonitor> FMonitor;
    std::vector<TMedium> FMedia;
};

} // namespace pelto::cli
