// A Remote API library that lacks some functions: this process binds the emulator without
// CeSetFilePointer (so the device executable cannot be read in place) and CeDeleteFile.
#include "device/activesync/ActiveSyncIdentification.h"
#include "device/activesync/ActiveSyncVersionInfo.h"
#include "device/activesync/Rapi.h"
#include "device/activesync/RapiCopy.h"
#include "device/activesync/RapiFiles.h"
#include "foundation/PeltoInfo.h"
#include "tests/support/RapiEmulator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace pelto {
namespace {

namespace fs = std::filesystem;

// Runs while the globals are initialised, before any test calls LoadRapi, so the omitted names are
// set by the time the library is bound. setenv returns 0 on success; the flag is true only if both
// steps worked.
const bool GEmulator = test::UseRapiEmulator() &&
                       ::setenv("PELTO_RAPI_EMU_OMIT", "CeSetFilePointer, CeDeleteFile", 1) == 0;

class ActiveSyncByCopyTest : public test::TempDataFolderTest {
  protected:
    void SetUp() override {
        test::TempDataFolderTest::SetUp();
        ASSERT_TRUE(GEmulator);
        LoadRapi();
        ASSERT_TRUE(RapiLoaded());
        EnableLog();
    }
    // The emulator is checked before the base class cleans up: each test must have closed its
    // sessions and device files.
    void TearDown() override {
        EXPECT_EQ(test::EmulatorSessionDepth(), 0);
        EXPECT_EQ(test::EmulatorOpenFiles(), 0);
        test::TempDataFolderTest::TearDown();
    }

    test::EmulatedDevice FDevice;
};

TEST_F(ActiveSyncByCopyTest, MissingFunctionsAreLeftUnbound) {
    EXPECT_EQ(RapiFunctions().CeSetFilePointer, nullptr);
    EXPECT_EQ(RapiFunctions().CeDeleteFile, nullptr);
    EXPECT_NE(RapiFunctions().CeReadFile, nullptr);
    FDevice.WriteFile("a.bin", "a");
    // With the function unbound the call answers false instead of going through a null pointer,
    // and the file stays.
    EXPECT_FALSE(RapiDeleteFile("a.bin", true));
    EXPECT_TRUE(fs::exists(FDevice.Flash() + "/a.bin"));
    // A stopped copy cannot remove its destination, but still answers false.
    test::TempFolder local;
    // Asks to stop at every call, so the copy ends the first time it looks.
    const TTerminatedQueryEvent stop = [](TObject*, bool& Terminated) { Terminated = true; };
    EXPECT_FALSE(
        CopyFileWithProgressViaActiveSync(local.WriteFile("b", "b"), "b.bin", true, nullptr, stop));
}

// The identification opens a session of its own, so the one used for the direct reader is closed
// first.
TEST_F(ActiveSyncByCopyTest, DeviceIsIdentifiedThroughTheLocalCopy) {
    FDevice.InstallExecutable(test::PlaceholderBuild("mSoarixPARA"));
    ASSERT_TRUE(RapiConnect(1000));
    double version = 0;
    TPeltoType kind = otUnknown;
    // The executable is a valid one; the reader fails because it cannot seek. The success below
    // must therefore come from the copy.
    EXPECT_FALSE(ReadDeviceVersionInfo(version, kind));
    EXPECT_TRUE(RapiDisconnect());

    TPeltoInfoList devices;
    IdentifyActiveSyncDevice(devices);
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices.front()->SoftwareType, otPara3);
    EXPECT_EQ(devices.front()->DriveLetter, "0");
    EXPECT_THAT(LogText(),
                ::testing::HasSubstr("[ConThrd] \"Pelto 3 (ActiveSync)\" version 1.0 confirmed"));
    EXPECT_FALSE(fs::exists(AppFolder() + "/MSOARIX.EXE")) << "the local copy is deleted";
}

} // namespace
} // namespace pelto
