// Without the Remote API library: this process binds a library that does not exist.
#include "device/DeviceReady.h"
#include "device/activesync/ActiveSyncIdentification.h"
#include "device/activesync/ActiveSyncVersionInfo.h"
#include "device/activesync/Rapi.h"
#include "device/activesync/RapiCopy.h"
#include "device/activesync/RapiFiles.h"
#include "foundation/PeltoInfo.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/platform/Environment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

namespace pelto {
namespace {

// Must be set before LoadRapi binds the library, hence the static initialization.
const bool GMissing = test::SetVariable("PELTO_RAPI_LIBRARY", "libpelto-rapi-missing.so");

TEST(RapiMissingTest, EveryOperationFailsAtOnce) {
    ASSERT_TRUE(GMissing);
    LoadRapi();
    EXPECT_FALSE(RapiLoaded());
    // A null entry means the wrappers have to check before calling through the table.
    EXPECT_EQ(RapiFunctions().CeRapiInitEx, nullptr);

    // The timeouts passed below add up to more than the 500 ms allowed at the end, so waiting them
    // out fails the test.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(RapiConnect(50));
    EXPECT_FALSE(IsActiveSyncConnected(1000));
    EXPECT_FALSE(RapiDisconnect());
    EXPECT_FALSE(RapiFileExists("2577\\MSOARIX.EXE", true));
    EXPECT_FALSE(RapiPathExists("", false));
    EXPECT_FALSE(RapiDeleteFile("a", true));
    EXPECT_FALSE(RapiForceDirectories("Maps", false));
    // The list has no error value of its own: a failure looks like an empty folder.
    EXPECT_TRUE(RapiListFiles("Maps", "*.*", true).empty());
    test::TempFolder local;
    // The source really exists, so false cannot come from a missing local file.
    EXPECT_FALSE(
        CopyFileWithProgressViaActiveSync(local.WriteFile("a", "a"), "a", true, nullptr, nullptr));
    double version = 1;
    // Starts as a real type, so otUnknown afterwards proves that the failing call reset it.
    TPeltoType kind = otIGC;
    EXPECT_FALSE(ReadDeviceVersionInfo(version, kind));
    EXPECT_EQ(kind, otUnknown);
    TPeltoInfo device;
    device.DriveLetter = "0";
    EXPECT_FALSE(IsReady(device, true));
    TPeltoInfoList devices;
    IdentifyActiveSyncDevice(devices);
    EXPECT_TRUE(devices.empty());
    // Nothing waited for a device that cannot exist (the probe alone would take 1 s).
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

} // namespace
} // namespace pelto
