// Detection: from a device folder appearing (named in PELTO_DRIVES) plus a USB arrival
// notice to OnDeviceConnected, with the loop in its long sleep. Prints each run and the
// median in milliseconds.
#include "device/ComponentUSB.h"
#include "tests/support/DispatcherThread.h"
#include "tests/support/PeltoDrives.h"
#include "tests/support/VendorServer.h"
#include "update/ConnectThread.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

using namespace pelto;
using Clock = std::chrono::steady_clock;

int main() {
    constexpr int Runs = 7;
    test::TempFolder data;
    ::setenv("XDG_DATA_HOME", data.Path().c_str(), 1);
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
        std::printf("run %d: %.0f ms\n", run + 1, ms);
        std::filesystem::remove_all(place);
        ui.RunAndWait([&] { conn->ComponentUsb().DeviceChange(TUsbChange::RemoveComplete, true); });
    }
    ui.RunAndWait([&] { conn.reset(); });
    std::sort(times.begin(), times.end());
    std::printf("detection median: %.0f ms, worst: %.0f ms (promised: about 2000 ms)\n",
                times[times.size() / 2], times.back());
    return 0;
}
