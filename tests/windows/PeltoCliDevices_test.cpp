// pelto-cli.exe under Wine meets its devices as on Windows: Pelto drives on drive letters
// that report DRIVE_REMOVABLE (made at run time by Wine's mount manager), whatever their
// labels; a USB device-interface notice delivered to its hidden window, which starts the
// quick passes; a device on ActiveSync through the emulator DLL. Tried under Wine only: Wine
// never sends a device-interface notice itself (the test sends the one Windows would), its
// volumes always say NTFS, and the emulator stands in for ActiveSync's RAPI.DLL.
#include "tests/support/CliProcess.h"
#include "tests/support/PeltoDrives.h"
#include "tests/support/RapiEmulator.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/VendorServer.h"
#include "tests/support/WinePrefix.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <sys/wait.h>

namespace pelto::test {
namespace {
using namespace std::chrono_literals;

const std::string Bin = std::string(PELTO_WINDOWS_BUILD_DIR) + "/bin/";

class WindowsDevicesTest : public ::testing::Test {
  protected:
    // A removable drive Letter ("E:") over Folder, with a label and a serial.
    void PlugIn(const std::string& Letter, const std::string& Folder,
                const std::string& Label = "PELTO", const std::string& Serial = "5E1F0001") {
        const ToolResult defined =
            FPrefix.Run({Bin + "pelto-wine-device.exe", "define", Letter, Folder, Label, Serial});
        ASSERT_TRUE(defined.Ok()) << defined.Output;
    }
    // Sends what Windows sends for a USB device: true once the program's window took it.
    bool Notify(const std::string& Change) const {
        return FPrefix.Run({Bin + "pelto-wine-device.exe", "notify", Change}).Ok();
    }

    // The system's media are the prefix's drives alone: the machine's are never mapped in.
    std::unique_ptr<CliProcess> Start(const std::vector<std::string>& Arguments,
                                      std::map<std::string, std::string> Extra = {}) {
        std::vector<std::string> words{Bin + "pelto-cli.exe"};
        words.insert(words.end(), Arguments.begin(), Arguments.end());
        std::map<std::string, std::string> environment = FPrefix.Environment();
        environment.insert({{"PELTO_SYSTEM_MEDIA", "1"},
                            {"PELTO_VENDOR_URL", FServer.Url()},
                            {"PELTO_DRIVES", ""},
                            {"PELTO_RAPI_LIBRARY", ""},
                            {"http_proxy", ""},
                            {"HTTP_PROXY", ""}});
        for (auto& [name, value] : Extra)
            environment[name] = value;
        return std::make_unique<CliProcess>(CliProcess::ProgramCommand{FPrefix.Command(words)},
                                            environment, FOutput.Path());
    }
    // Runs to the end; the exit status (-1 when it did not end by itself) and the output.
    std::pair<int, std::string> Run(const std::vector<std::string>& Arguments,
                                    std::map<std::string, std::string> Extra = {}) {
        const std::unique_ptr<CliProcess> cli = Start(Arguments, std::move(Extra));
        const std::optional<int> status = cli->Wait(240s);
        return {status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1,
                cli->Output() + cli->Errors()};
    }

    static void ExpectUpdated(const std::string& Root) {
        const std::string content = VendorServer::DemoContentFolder();
        EXPECT_EQ(ReadFile(Root + "/UpdatePelto.exe"),
                  ReadFile(content + "/pelto/UpdatePelto.exe"));
        EXPECT_EQ(ReadFile(Root + "/Radar/20240601.fln"),
                  ReadFile(content + "/files/20240601.fln"));
    }

    TempFolder FFolder;
    TempFolder FOutput;
    WinePrefix FPrefix{FFolder.Path()};
    VendorServer FServer;
};

TEST_F(WindowsDevicesTest, EveryPeltoOnARemovableLetterIsUpdatedWhateverItsLabel) {
    // A label of the device's own, in any script, changes nothing.
    PeltoDriveFolder first, second, card;
    first.Install(otRegular);
    second.Install(otRegular);
    card.WriteMarker(); // a card with the marker alone is no Pelto
    PlugIn("F:", second.Path(), "Jürgen Ø 飛行", "0000BEEF");
    PlugIn("E:", first.Path(), "PELTO");
    PlugIn("G:", card.Path(), "CARD");
    const auto [status, output] = Run({"--once", "--update"});
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("Found: Pelto at E, version 1.0"), std::string::npos) << output;
    EXPECT_NE(output.find("Found: Pelto at F, version 1.0"), std::string::npos) << output;
    EXPECT_EQ(output.find(" at G"), std::string::npos) << output;
    ExpectUpdated(first.Path());
    ExpectUpdated(second.Path());
    EXPECT_FALSE(std::filesystem::exists(card.Path() + "/UpdatePelto.exe"));
}

TEST_F(WindowsDevicesTest, AUsbNoticeStartsTheQuickPasses) {
    // The drive is there from the start, but no Pelto yet; the Pelto's files come without
    // any change of volume, so that only the device-interface notice tells of them.
    PeltoDriveFolder drive;
    PlugIn("E:", drive.Path());
    FServer.OfferProgramVersion("2.4");
    const auto cli = Start({"--no-download", "--interval", "600"});
    // The first pass has ended once the newer program was reported; the loop then sleeps
    // ten minutes.
    ASSERT_TRUE(cli->WaitForOutput("A newer Pelto Updater is published: 2.4", 120s))
        << cli->Output() << cli->Errors();
    drive.Install(otRegular);
    ASSERT_TRUE(Notify("arrival")) << cli->Output();
    EXPECT_TRUE(cli->WaitForOutput("Found: Pelto at E, version 1.0", 60s))
        << cli->Output() << cli->Errors();

    const ToolResult removed = FPrefix.Run({Bin + "pelto-wine-device.exe", "remove", "E:"});
    ASSERT_TRUE(removed.Ok()) << removed.Output;
    ASSERT_TRUE(Notify("removal"));
    EXPECT_TRUE(cli->WaitForOutput("Gone: Pelto at E", 60s)) << cli->Output();
    cli->Signal(SIGINT);
    const std::optional<int> status = cli->Wait(60s);
    ASSERT_TRUE(status) << cli->Output();
    EXPECT_TRUE(WIFEXITED(*status)) << cli->Output();
}

TEST_F(WindowsDevicesTest, ADeviceOnActiveSyncThroughTheEmulatorDll) {
    // The library is found by its Windows path, the device's folder has a name that is not
    // ASCII, and the program's own folder holds no RAPI.DLL.
    TempFolder parent;
    const std::string flash = parent.Path() + "/Jürgen's flash";
    std::filesystem::create_directories(flash + "/2577");
    std::filesystem::copy_file(PlaceholderExecutablePath(otRegular), flash + "/2577/MSOARIX.EXE");
    const auto [status, output] =
        Run({"--once", "--update"},
            {{"PELTO_RAPI_LIBRARY", WindowsPathOf(Bin + "pelto-rapi-emulator.dll")},
             {"PELTO_RAPI_EMU_ROOT", WindowsPathOf(flash)}});
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("Found: Pelto at ActiveSync, version 1.0"), std::string::npos) << output;
    ExpectUpdated(flash);
    // Without the library the program finds nothing, and says nothing is wrong with it.
    const auto [without, said] = Run({"--once"}, {{"PELTO_RAPI_EMU_ROOT", WindowsPathOf(flash)}});
    EXPECT_EQ(without, 3) << said;
    EXPECT_EQ(said.find("Found:"), std::string::npos) << said;
}

} // namespace
} // namespace pelto::test
