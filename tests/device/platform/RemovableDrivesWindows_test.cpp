// Removable drives as Windows lists them. Played under Wine (tried there only): drive
// letters that Wine's mount manager makes removable at run time, over folders of the test.
#include "device/drive/DriveIdentification.h"
#include "device/platform/RemovableMedia.h"
#include "device/platform/VolumeSpace.h"
#include "foundation/platform/WideText.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/platform/Environment.h"
#include "tools/wine-device/WineDrives.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace pelto {
namespace {

// Letters of their own, so that no other test of the shared prefix meets them.
constexpr wchar_t First = L'p';
constexpr wchar_t Second = L'q';

class RemovableDrivesTest : public ::testing::Test {
  protected:
    // The system's media are the drives of the test's Wine prefix, never the machine's.
    void SetUp() override { test::SetVariable("PELTO_SYSTEM_MEDIA", "1"); }
    void TearDown() override {
        std::string error;
        for (const wchar_t letter : {First, Second})
            winetest::DefineRemovableDrive(letter, {}, error);
        test::SetVariable("PELTO_SYSTEM_MEDIA", "0");
    }

    // Folder made the removable drive Letter, with a label and a serial.
    void Plug(wchar_t Letter, const test::TempFolder& Folder, const std::wstring& Label,
              const std::wstring& Serial) {
        const std::string unixFolder = winetest::UnixPathOf(platform::WideFromUtf8(Folder.Path()));
        ASSERT_FALSE(unixFolder.empty()) << Folder.Path();
        std::string error;
        ASSERT_TRUE(winetest::WriteVolumeFiles(unixFolder, Label, Serial, error)) << error;
        ASSERT_TRUE(winetest::DefineRemovableDrive(Letter, unixFolder, error)) << error;
    }
    static void Unplug(wchar_t Letter) {
        std::string error;
        ASSERT_TRUE(winetest::DefineRemovableDrive(Letter, {}, error)) << error;
    }
    static bool Listed(const std::string& Root) {
        const std::vector<std::string> roots = platform::ListRemovableMountPoints();
        return std::find(roots.begin(), roots.end(), Root) != roots.end();
    }
};

TEST_F(RemovableDrivesTest, PeltoOnARemovableLetterIsFoundByItsRoot) {
    // A label of the device's own, in any script, is no part of the drive's name.
    const struct {
        const wchar_t* label;
        bool pelto;
    } cases[] = {{L"PELTO", true}, {L"Jürgen Ø 飛行", true}, {L"CARD", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::Utf8FromWide(c.label));
        test::TempFolder device;
        device.WriteFile("PELTO.NAV", "marker");
        if (c.pelto)
            device.WriteFile("2577/MSOARIX.EXE", "MZ");
        Plug(First, device, c.label, L"1234ABCD");
        EXPECT_TRUE(Listed("P:\\"));
        EXPECT_TRUE(platform::VolumeAnswers("P:\\"));
        EXPECT_TRUE(IsDriveMounted("P:\\"));
        // Windows' own drives are no medium.
        EXPECT_FALSE(Listed("C:\\"));
        const std::vector<std::string> pelto = FindPeltoDrives(0);
        EXPECT_EQ(std::count(pelto.begin(), pelto.end(), "P:\\"), c.pelto ? 1 : 0);
        EXPECT_EQ(DriveLetterOfRoot("P:\\"), "P");
        EXPECT_EQ(GetExecutablePath("P"), "P:\\2577\\MSOARIX.EXE");
        // Wine keeps the letter of a removable drive whose medium went, as a card reader
        // keeps its slot: it answers nothing, and no wait for it finds a Pelto there.
        Unplug(First);
        EXPECT_FALSE(platform::VolumeAnswers("P:\\"));
        EXPECT_FALSE(IsDriveMounted("P:\\"));
        const std::vector<std::string> gone = FindPeltoDrives(200);
        EXPECT_EQ(std::count(gone.begin(), gone.end(), "P:\\"), 0);
    }
}

TEST_F(RemovableDrivesTest, EachMediumIsKnownApartAndByItsLetterAlone) {
    test::TempFolder one, other;
    Plug(First, one, L"ONE", L"00000001");
    const std::optional<platform::TMediumId> first = platform::MediumIdOf("P:\\");
    ASSERT_TRUE(first);
    // The update thread names the medium by the device's letter.
    EXPECT_EQ(platform::MediumIdOf("P"), first);
    const std::optional<platform::TVolumeSpace> space = platform::QueryVolumeSpace("P");
    ASSERT_TRUE(space);
    EXPECT_TRUE(space->Free && *space->Free > 0);
    EXPECT_GT(space->BlockSize, 0);

    // Another card in the same slot is another medium; a second drive is another one too.
    Unplug(First);
    EXPECT_FALSE(platform::MediumIdOf("P"));
    Plug(First, other, L"OTHER", L"00000002");
    Plug(Second, one, L"ONE", L"00000003");
    EXPECT_NE(platform::MediumIdOf("P"), first);
    EXPECT_NE(platform::MediumIdOf("Q"), platform::MediumIdOf("P"));
    // In drive order, as Windows lists them.
    const std::vector<std::string> roots = platform::ListRemovableMountPoints();
    const auto p = std::find(roots.begin(), roots.end(), "P:\\");
    const auto q = std::find(roots.begin(), roots.end(), "Q:\\");
    ASSERT_NE(p, roots.end());
    ASSERT_NE(q, roots.end());
    EXPECT_LT(p, q);
}

TEST_F(RemovableDrivesTest, ALetterWithoutAMediumAnswersNothing) {
    // No dialog asks anybody: the test would hang on it.
    for (const char* place : {"P:\\", "P", "P:", ""}) {
        SCOPED_TRACE(place);
        EXPECT_FALSE(platform::VolumeAnswers(place));
        EXPECT_FALSE(platform::MediumIdOf(place));
        EXPECT_FALSE(platform::QueryVolumeSpace(place));
    }
}

} // namespace
} // namespace pelto
