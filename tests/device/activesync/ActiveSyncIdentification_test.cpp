/*
 * Runs the search for a device on ActiveSync against an emulated one and checks what it adds to
 * the device list, what it logs and what it leaves behind. A pass connects, reads the executable
 * in the device's 2577 folder and either appends an entry with drive letter "0" or logs that the
 * device is no Pelto. The connection probe and the readiness check are tested on the same
 * emulator, the latter also on a plain folder that serves as a drive. The fixture binds the
 * library before each test and expects the emulator to be idle after it, so a session left open
 * fails the test that opened it.
 */
#include "device/DeviceReady.h"
#include "device/activesync/ActiveSyncIdentification.h"
#include "device/activesync/Rapi.h"
#include "foundation/PeltoInfo.h"
#include "tests/support/RapiEmulator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>

namespace pelto {
namespace {

namespace fs = std::filesystem;
using test::PlaceholderBuild;
using ::testing::HasSubstr;
using ::testing::Not;

// Set before main, so the emulator is already chosen when SetUp binds the library.
const bool GEmulator = test::UseRapiEmulator();

constexpr const char* FoundLine = "[ConThrd] Found device connected via ActiveSync";
constexpr const char* NotIdentifiedLine =
    "[ConThrd] Device connected via ActiveSync not identified as Pelto";

class ActiveSyncIdentificationTest : public test::TempDataFolderTest {
  protected:
    void SetUp() override {
        test::TempDataFolderTest::SetUp();
        ASSERT_TRUE(GEmulator);
        LoadRapi();
        EnableLog();
    }
    // Idleness is checked first, while the test's data folder still exists.
    void TearDown() override {
        test::ExpectEmulatorIdle();
        test::TempDataFolderTest::TearDown();
    }

    TPeltoInfoList FDevices;
    test::EmulatedDevice FDevice;
};

TEST_F(ActiveSyncIdentificationTest, ReportsEachPlaceholderBuild) {
    const struct {
        const char* Build;
        TPeltoType Kind;
        const char* Line;
    } cases[] = {
        {"mSoarix", otRegular, "[ConThrd] \"Pelto (ActiveSync)\" version 1.0 confirmed"},
        {"mSoarixPARA", otPara3, "[ConThrd] \"Pelto 3 (ActiveSync)\" version 1.0 confirmed"},
        {"mSoarixIGC", otIGC, "[ConThrd] \"Pelto IGC (ActiveSync)\" version 1.0 confirmed"},
    };
    for (const auto& c : cases) {
        FDevice.InstallExecutable(PlaceholderBuild(c.Build));
        // The list is not cleared between builds. Each pass must append exactly one entry, which
        // is then the last.
        const size_t before = FDevices.size();
        IdentifyActiveSyncDevice(FDevices);
        ASSERT_EQ(FDevices.size(), before + 1) << c.Build;
        const TPeltoInfo& device = *FDevices.back();
        EXPECT_EQ(device.SoftwareType, c.Kind);
        EXPECT_DOUBLE_EQ(device.SoftwareVersion, 1.0);
        EXPECT_EQ(device.DriveLetter, "0");
        EXPECT_EQ(device.ConType(), ctAS);
        EXPECT_THAT(LogText(), HasSubstr(c.Line));
    }
    EXPECT_THAT(LogText(), HasSubstr(FoundLine));
    // The log gathers all three passes, so this covers every build at once.
    EXPECT_THAT(LogText(), Not(HasSubstr(NotIdentifiedLine)));
}

TEST_F(ActiveSyncIdentificationTest, LogsADeviceThatIsNotAPelto) {
    // The internal name "mSoarix" (UTF-16, with its terminator) becomes one of no Pelto kind.
    std::string image = test::ReadFile(PlaceholderBuild("mSoarix"));
    // The length is given because the text holds zero bytes: seven letters of two bytes and a
    // two-byte terminator make 16. Without it the string would end after the first letter.
    const std::string name("m\0S\0o\0a\0r\0i\0x\0\0\0", 16);
    const size_t at = image.find(name);
    ASSERT_NE(at, std::string::npos);
    // The replacement has the same length, so all offsets in the executable stay valid and only
    // the name differs.
    image.replace(at, name.size(), std::string("x\0S\0o\0a\0r\0i\0x\0\0\0", 16));
    FDevice.WriteFile("2577/MSOARIX.EXE", image);
    IdentifyActiveSyncDevice(FDevices);
    EXPECT_TRUE(FDevices.empty());
    EXPECT_THAT(LogText(), HasSubstr(FoundLine));
    EXPECT_THAT(LogText(), HasSubstr(NotIdentifiedLine));

    // A device without the executable must add nothing either, and leave no local copy.
    fs::remove(FDevice.Flash() + "/2577/MSOARIX.EXE");
    IdentifyActiveSyncDevice(FDevices);
    EXPECT_TRUE(FDevices.empty());
    EXPECT_FALSE(fs::exists(AppFolder() + "/MSOARIX.EXE"));
}

TEST_F(ActiveSyncIdentificationTest, SilentWithoutADeviceOrWithASlowOne) {
    FDevice.InstallExecutable(PlaceholderBuild("mSoarix"));
    // The pass tries for 50 ms only: a device that takes longer waits for the next pass.
    FDevice.SetConnectDelay(200);
    IdentifyActiveSyncDevice(FDevices);
    FDevice.Unplug();
    IdentifyActiveSyncDevice(FDevices);
    EXPECT_TRUE(FDevices.empty());
    EXPECT_THAT(LogText(), Not(HasSubstr("ActiveSync")));
}

TEST_F(ActiveSyncIdentificationTest, ProbeAnswersAndClosesItsSession) {
    EXPECT_TRUE(IsActiveSyncConnected(1000));
    EXPECT_EQ(test::EmulatorSessionDepth(), 0);

    FDevice.Unplug();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(IsActiveSyncConnected(1000));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Without a device the probe waits out its 1000 ms. 10 ms are allowed for timer rounding, and
    // the upper limit only catches a wait that does not end.
    EXPECT_GE(elapsed, std::chrono::milliseconds(990));
    EXPECT_LT(elapsed, std::chrono::seconds(5));
}

TEST_F(ActiveSyncIdentificationTest, ReadinessOfADeviceOnActiveSync) {
    TPeltoInfo device;
    // "0" stands for ActiveSync in place of a drive path, the same value the identification gives.
    device.DriveLetter = "0";
    EXPECT_FALSE(IsReady(device, true));
    // Written in lower case here and in upper case in the drive test below.
    FDevice.WriteFile("2577/msoarix.exe", "MZ");
    EXPECT_TRUE(IsReady(device, true));
    // Without Init the caller's session is relied on.
    EXPECT_FALSE(IsReady(device, false));
    ASSERT_TRUE(RapiConnect(1000));
    EXPECT_TRUE(IsReady(device, false));
    EXPECT_TRUE(RapiDisconnect());
    FDevice.Unplug();
    EXPECT_FALSE(IsReady(device, true));
}

TEST_F(ActiveSyncIdentificationTest, ReadinessOfADeviceOnADrive) {
    test::TempFolder drive;
    TPeltoInfo device;
    device.DriveLetter = drive.Path();
    EXPECT_FALSE(IsReady(device, true));
    drive.WriteFile("2577/MSOARIX.EXE", "MZ");
    // A drive needs no session, so the answer is true without Init.
    EXPECT_TRUE(IsReady(device, false));
}

} // namespace
} // namespace pelto
