// Detection, with the loop in its long sleep: from a device folder appearing (named in
// PELTO_DRIVES) plus a USB arrival notice to OnDeviceConnected; and, where this may mount
// (root), from a medium mounted on that folder to OnDeviceConnected, with nothing but the
// mount table to tell. Prints each run, the median and the worst in milliseconds.
#include "device/ComponentUSB.h"
#include "tests/support/DispatcherThread.h"
#include "tests/support/PeltoDrives.h"
#include "tests/support/ScopedMount.h"
#include "tests/support/VendorServer.h"
#include "update/engine/ConnectThread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <poll.h>
#include <thread>
#include <vector>

using namespace pelto;
using Clock = std::chrono::steady_clock;

int main() {
    constexpr int Runs = 7;
    test::TempFolder data;
    pelto::test::SetAppHomes(data.Path());
    ::setenv("PELTO_SYSTEM_MEDIA", "0", 1);
    test::VendorServer server;
    server.UseAsVendor();
    test::DispatcherThread ui;
    test::TempFolder parent;
    const std::string place = parent.Path() + "/PELTO";
    test::ScopedPeltoDrives drives(place);
    const std::string executable = test::PlaceholderExecutablePath(otRegular);

    std::mutex lock;
    std::condition_variable changed;
    int connected = 0, refreshed = 0;
    std::unique_ptr<TConnectThread> conn;
    ui.RunAndWait([&] {
        conn = std::make_unique<TConnectThread>(600000, false);
        conn->OnDeviceConnected = [&](TObject*, const TPeltoInfoList&) {
            std::lock_guard guard(lock);
            ++connected;
            changed.notify_all();
        };
        conn->OnRefresh = [&](TObject*) {
            std::lock_guard guard(lock);
            ++refreshed;
            changed.notify_all();
        };
    });
    conn->Start();
    auto waitFor = [&](int& Counter, int Value) {
        std::unique_lock guard(lock);
        changed.wait(guard, [&] { return Counter >= Value; });
    };
    waitFor(refreshed, 1);

    auto report = [](const char* What, std::vector<double> Times) {
        std::sort(Times.begin(), Times.end());
        std::printf("%s median: %.0f ms, worst: %.0f ms\n", What, Times[Times.size() / 2],
                    Times.back());
    };

    std::vector<double> times;
    for (int run = 0; run < Runs; ++run) {
        // Let the quick passes of the previous run end: the loop is in its long sleep.
        std::this_thread::sleep_until(Clock::now() + std::chrono::milliseconds(6000));
        std::filesystem::create_directories(place + "/2577");
        std::filesystem::copy_file(executable, place + "/2577/MSOARIX.EXE");
        {
            std::FILE* marker = std::fopen((place + "/PELTO.NAV").c_str(), "w");
            std::fclose(marker);
        }
        const auto start = Clock::now();
        ui.RunAndWait([&] { conn->ComponentUsb().DeviceChange(TUsbChange::Arrival, true); });
        waitFor(connected, run + 1);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        times.push_back(ms);
        std::printf("USB notice, run %d: %.0f ms\n", run + 1, ms);
        std::filesystem::remove_all(place);
        ui.RunAndWait([&] { conn->ComponentUsb().DeviceChange(TUsbChange::RemoveComplete, true); });
    }
    report("USB notice: detection", times);

    // The user-interface thread's loop watches the mount table as the front ends do.
    test::PeltoDriveFolder medium;
    medium.Install(otRegular);
    std::filesystem::create_directories(place);
    std::atomic<bool> watching{true};
    std::thread watcher([&] {
        pollfd fd{static_cast<int>(conn->ComponentUsb().MountWaitObject().Native), POLLPRI, 0};
        while (watching && fd.fd >= 0)
            if (::poll(&fd, 1, 100) == 1 && (fd.revents & POLLPRI))
                ui.RunAndWait([&] { conn->ComponentUsb().HandleMountChanges(); });
    });
    times.clear();
    for (int run = 0; run < Runs; ++run) {
        std::this_thread::sleep_until(Clock::now() + std::chrono::milliseconds(6000));
        const auto start = Clock::now();
        test::ScopedMount mount = test::ScopedMount::Bind(medium.Path(), place);
        if (!mount.Mounted()) {
            std::printf("mount: not measured (mounting needs root)\n");
            break;
        }
        waitFor(connected, Runs + run + 1);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        times.push_back(ms);
        std::printf("mount, run %d: %.0f ms\n", run + 1, ms);
    }
    watching = false;
    watcher.join();
    if (!times.empty())
        report("mount: detection", times);
    ui.RunAndWait([&] { conn.reset(); });
    return 0;
}
