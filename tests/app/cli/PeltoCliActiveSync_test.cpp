// A device on ActiveSync as pelto-cli reaches it: the program binds the Remote API library
// (here the emulator) itself and finds, updates and repairs the device like a drive.
#include "foundation/FileUtils.h"
#include "tests/support/PeltoCliRun.h"
#include "tests/support/RapiEmulator.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/VendorServer.h"

#include <gtest/gtest.h>

#include <map>

namespace pelto {
namespace {

class PeltoCliActiveSyncTest : public test::TempDataFolderTest {
  protected:
    void SetUp() override {
        test::TempDataFolderTest::SetUp();
        if (!test::PeltoCliBuilt())
            GTEST_SKIP() << "pelto-cli was not built (a core-only build)";
        EnableLog();
    }

    // The emulated device is on ActiveSync; the data folder is this fixture's.
    test::CliResult Run(const std::string& Arguments,
                        std::map<std::string, std::string> Environment = {}) {
        Environment.insert({{"XDG_DATA_HOME", FTemp.Path()},
                            {"XDG_CONFIG_HOME", FTemp.Path()},
                            {"XDG_STATE_HOME", FTemp.Path()},
                            {"XDG_CACHE_HOME", FTemp.Path()},
                            {"PELTO_RAPI_LIBRARY", test::RapiEmulatorPath()},
                            {"PELTO_RAPI_EMU_ROOT", FDevice.Flash()}});
        return test::RunPeltoCli(Arguments, FTemp.Path(), FServer.Url(), FNoDrives.Path(),
                                 Environment);
    }
    bool OnDevice(const std::string& Relative) const {
        return FileExists(FDevice.Flash() + "/" + Relative);
    }

    test::VendorServer FServer;
    test::EmulatedDevice FDevice;
    test::TempFolder FNoDrives;
};

TEST_F(PeltoCliActiveSyncTest, DeviceIsFoundAndUpdated) {
    // In place, and by copy with a library that cannot seek in a device file.
    for (const char* omit : {"", "CeSetFilePointer"}) {
        SCOPED_TRACE(omit);
        FDevice.InstallExecutable(test::PlaceholderBuild("mSoarix"));
        const test::CliResult run = Run("--once --update", {{"PELTO_RAPI_EMU_OMIT", omit}});
        EXPECT_EQ(run.Status, 0) << run.Output;
        EXPECT_NE(run.Output.find("Found: Pelto at ActiveSync, version 1.0"), std::string::npos)
            << run.Output;
        EXPECT_EQ(
            test::ReadFile(FDevice.Flash() + "/UpdatePelto.exe"),
            test::ReadFile(test::VendorServer::DemoContentFolder() + "/pelto/UpdatePelto.exe"));
        EXPECT_TRUE(OnDevice("Radar/20240601.fln"));
        EXPECT_TRUE(OnDevice("Airfields and Airspace/Soarix Cloud/Alps_2024-06-01.cub"));
        const std::string log = LogText();
        EXPECT_NE(log.find("[ConThrd] Found device connected via ActiveSync"), std::string::npos);
        EXPECT_NE(log.find("[ConThrd] \"Pelto (ActiveSync)\" version 1.0 confirmed"),
                  std::string::npos);
        // The next round starts from the placeholder again.
        for (const char* file : {"UpdatePelto.exe", "Radar/20240601.fln"})
            std::remove((FDevice.Flash() + "/" + file).c_str());
    }
}

TEST_F(PeltoCliActiveSyncTest, ForeignExecutableIsNotReported) {
    FDevice.WriteFile("2577/MSOARIX.EXE",
                      test::ReadFile(std::string(PELTO_TEST_DATA_DIR) + "/pe/distlib-t64.exe"));
    const test::CliResult run = Run("--once --update");
    EXPECT_EQ(run.Status, 3) << run.Output;
    EXPECT_EQ(run.Output.find("Found:"), std::string::npos) << run.Output;
    EXPECT_NE(LogText().find("[ConThrd] Device connected via ActiveSync not identified as Pelto"),
              std::string::npos);
    EXPECT_FALSE(OnDevice("UpdatePelto.exe"));
}

TEST_F(PeltoCliActiveSyncTest, BareDeviceIsRepairedAndFoundAgain) {
    const test::CliResult run = Run("--once --no-download --repair igc --device 0");
    EXPECT_EQ(run.Status, 4) << run.Output; // repaired, its software update waiting
    EXPECT_TRUE(OnDevice("2577/MSOARIX.EXE"));
    EXPECT_NE(run.Output.find("Found: Pelto IGC at ActiveSync, version 1.0"), std::string::npos)
        << run.Output;
}

} // namespace
} // namespace pelto
