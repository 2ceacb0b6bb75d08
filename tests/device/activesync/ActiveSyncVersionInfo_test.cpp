/*
 * Checks the two ways of reading version and kind from the executable on a device: in place,
 * through the Remote API, and by way of a local copy. Both need a session that the caller holds,
 * so the fixture connects before each test and disconnects after it. Valid builds must give the
 * same answer both ways. Images with a changed machine, damaged headers or a missing end are then
 * installed over the same device path to see where the readers refuse. After each test no device
 * file may be open and no local copy may remain.
 */
#include "device/activesync/ActiveSyncVersionInfo.h"
#include "device/activesync/Rapi.h"
#include "tests/support/PeLayout.h"
#include "tests/support/RapiEmulator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace pelto {
namespace {

namespace fs = std::filesystem;
using test::PlaceholderBuild;

const bool GEmulator = test::UseRapiEmulator();

// Holds one session for the whole test. A test that closes it must open it again, as TearDown
// expects the disconnect to succeed.
class ActiveSyncVersionInfoTest : public test::TempDataFolderTest {
  protected:
    void SetUp() override {
        test::TempDataFolderTest::SetUp();
        ASSERT_TRUE(GEmulator);
        LoadRapi();
        ASSERT_TRUE(RapiConnect(1000));
    }
    void TearDown() override {
        EXPECT_TRUE(RapiDisconnect());
        EXPECT_EQ(test::EmulatorOpenFiles(), 0) << "every path closes the device file";
        EXPECT_FALSE(fs::exists(AppFolder() + "/MSOARIX.EXE")) << "no local copy left";
        test::TempDataFolderTest::TearDown();
    }

    // Writes raw bytes as the executable, for images altered in memory; each call replaces the one
    // before.
    void Install(const std::string& Image) const { FDevice.WriteFile("2577/MSOARIX.EXE", Image); }

    test::EmulatedDevice FDevice;
};

TEST_F(ActiveSyncVersionInfoTest, IdentifiesThePlaceholderBuildsInPlaceAndByCopy) {
    const struct {
        const char* Build;
        TPeltoType Kind;
    } cases[] = {{"mSoarix", otRegular},
                 {"mSoarixPARA", otPara3},
                 {"mSoarixIGC", otIGC},
                 // A named resource type comes before the version type in its directory.
                 {"mSoarixNamedType", otRegular}};
    for (const auto& c : cases) {
        FDevice.InstallExecutable(PlaceholderBuild(c.Build));
        double version = 0;
        TPeltoType kind = otUnknown;
        EXPECT_TRUE(ReadDeviceVersionInfo(version, kind)) << c.Build;
        EXPECT_EQ(kind, c.Kind) << c.Build;
        EXPECT_DOUBLE_EQ(version, 1.0) << c.Build;

        // Both values are reset so that the second reader cannot pass on what the first one left.
        version = 0;
        kind = otUnknown;
        EXPECT_TRUE(ReadDeviceVersionInfoByCopy(version, kind)) << c.Build;
        EXPECT_EQ(kind, c.Kind) << c.Build;
        EXPECT_DOUBLE_EQ(version, 1.0) << c.Build;
    }
}

TEST_F(ActiveSyncVersionInfoTest, InPlaceReaderRefusesOtherMachines) {
    std::string image = test::ReadFile(PlaceholderBuild("mSoarix"));
    const test::TPeLayout layout = test::LocatePeLayout(image);
    const struct {
        uint16_t Machine;
        bool Accepted;
    } cases[] = {{0x014C, true}, {0x01C2, true}, {0x8664, false}, {0x01C4, false}, {0, false}};
    for (const auto& c : cases) {
        // The machine field is the 16 bits after the four-byte PE signature. The same image is
        // changed again for each case, and nothing else in it differs.
        test::Put16(image, layout.Pe + 4, c.Machine);
        Install(image);
        double version = 0;
        TPeltoType kind = otUnknown;
        EXPECT_EQ(ReadDeviceVersionInfo(version, kind), c.Accepted) << std::hex << c.Machine;
        EXPECT_EQ(kind, c.Accepted ? otRegular : otUnknown);
    }
    // The copy is read like any local file, whatever its machine.
    double version = 0;
    // The image installed last has machine 0, which the in-place reader has just refused.
    TPeltoType kind = otUnknown;
    EXPECT_TRUE(ReadDeviceVersionInfoByCopy(version, kind));
}

TEST_F(ActiveSyncVersionInfoTest, MalformedExecutablesAreNotIdentified) {
    const std::string original = test::ReadFile(PlaceholderBuild("mSoarixIGC"));
    const test::TPeLayout layout = test::LocatePeLayout(original);
    // The cases write at offsets from this header. If it had not been found, they would damage
    // other bytes and prove nothing.
    ASSERT_NE(layout.ResourceHeader, 0u);
    // Offsets follow the PE format. Byte 60 holds the position of the PE header, and 32 would put
    // it inside the 64-byte DOS header. From the PE signature, 6 is the section count and 20 the
    // size of the optional header. In a section header, 12 is the virtual address, 16 the raw size
    // and 20 the file position. A resource size of 20 is too small for a directory header of 16
    // bytes and one entry of 8.
    const struct {
        const char* Name;
        std::function<void(std::string&)> Mutate;
    } cases[] = {
        {"no MZ", [](std::string& i) { i[0] = 'Z'; }},
        {"PE header inside the DOS header", [](std::string& i) { test::Put32(i, 60, 32); }},
        {"PE header past the end", [](std::string& i) { test::Put32(i, 60, 0x7FFFFFF0); }},
        {"PE header offset all ones", [](std::string& i) { test::Put32(i, 60, 0xFFFFFFFF); }},
        {"no PE signature", [&](std::string& i) { i[layout.Pe] = 'X'; }},
        {"no sections", [&](std::string& i) { test::Put16(i, layout.Pe + 6, 0); }},
        {"optional header past the end",
         [&](std::string& i) { test::Put16(i, layout.Pe + 20, 0xFFFF); }},
        {"no .rsrc section", [&](std::string& i) { i[layout.ResourceHeader + 1] = 'R'; }},
        {"resource data past the end",
         [&](std::string& i) { test::Put32(i, layout.ResourceHeader + 20, 0x7FFFFF00); }},
        {"resource size too small",
         [&](std::string& i) { test::Put32(i, layout.ResourceHeader + 16, 20); }},
        {"root directory claims every entry",
         [&](std::string& i) {
             // Offsets 12 and 14 count the named and the numbered entries. Together they now claim
             // 131070 entries of 8 bytes, about 1 MB.
             test::Put16(i, layout.Root + 12, 0xFFFF);
             test::Put16(i, layout.Root + 14, 0xFFFF);
         }},
        {"no type entries",
         [&](std::string& i) {
             test::Put16(i, layout.Root + 12, 0);
             test::Put16(i, layout.Root + 14, 0);
         }},
        {"section starts past the version data",
         [&](std::string& i) { test::Put32(i, layout.ResourceHeader + 12, 0x7FFFFFFF); }},
    };
    for (const auto& c : cases) {
        // Each case starts from the untouched image, so one damage does not hide another.
        std::string image = original;
        c.Mutate(image);
        Install(image);
        double version = 0;
        TPeltoType kind = otUnknown;
        EXPECT_FALSE(ReadDeviceVersionInfo(version, kind)) << c.Name;
        EXPECT_EQ(kind, otUnknown) << c.Name;
        // Checked for each case, as TearDown alone would not tell which refusal left the file
        // open.
        EXPECT_EQ(test::EmulatorOpenFiles(), 0) << c.Name;
    }
}

TEST_F(ActiveSyncVersionInfoTest, TruncatedExecutablesAreNotIdentified) {
    // Cut short anywhere before the end of the version block, the file is not identified;
    // from there on the rest is not needed.
    const std::string original = test::ReadFile(PlaceholderBuild("mSoarix"));
    const test::TPeLayout layout = test::LocatePeLayout(original);
    // 0 means that no length has been enough yet.
    size_t firstIdentified = 0;
    // Small steps through the first 1024 bytes, where the headers are, and wider ones after that.
    for (size_t length = 0; length <= original.size(); length += length < 1024 ? 13 : 61) {
        Install(original.substr(0, length));
        double version = 0;
        TPeltoType kind = otUnknown;
        const bool identified = ReadDeviceVersionInfo(version, kind);
        if (identified && !firstIdentified)
            firstIdentified = length;
        // The first success is recorded just before, so this holds for it too. From then on every
        // longer file must be identified as well.
        EXPECT_EQ(identified, firstIdentified != 0) << length;
        // Both steps, 13 and 61, leave 5 when divided by 8, so the slower copy is tried at every
        // eighth length: 0, 104, 208 and so on.
        if (length % 8 == 0) {
            EXPECT_EQ(ReadDeviceVersionInfoByCopy(version, kind), identified) << length;
        }
    }
    // The version data lies behind the 16-byte header of the root directory. This also fails if no
    // length was ever identified, since the value is then 0.
    EXPECT_GT(firstIdentified, layout.Root + 16);
}

TEST_F(ActiveSyncVersionInfoTest, UnreadableOrMissingExecutableIsNotIdentified) {
    double version = 0;
    TPeltoType kind = otUnknown;
    // Nothing is installed yet, so both readers meet a missing file first.
    EXPECT_FALSE(ReadDeviceVersionInfo(version, kind));
    EXPECT_FALSE(ReadDeviceVersionInfoByCopy(version, kind));

    FDevice.InstallExecutable(PlaceholderBuild("mSoarix"));
    // Now the file exists but its reads fail. The kind must still be untouched after all four
    // attempts.
    FDevice.FailReads(true);
    EXPECT_FALSE(ReadDeviceVersionInfo(version, kind));
    EXPECT_FALSE(ReadDeviceVersionInfoByCopy(version, kind));
    EXPECT_EQ(kind, otUnknown);
}

TEST_F(ActiveSyncVersionInfoTest, ByCopyReplacesAStaleLocalCopy) {
    FDevice.InstallExecutable(PlaceholderBuild("mSoarixPARA"));
    fs::create_directories(AppFolder());
    // The stale copy is of another kind than the device's executable, so the kind found tells
    // which of the two was read.
    fs::copy_file(PlaceholderBuild("mSoarixIGC"), AppFolder() + "/MSOARIX.EXE");
    double version = 0;
    TPeltoType kind = otUnknown;
    EXPECT_TRUE(ReadDeviceVersionInfoByCopy(version, kind));
    EXPECT_EQ(kind, otPara3);
}

TEST_F(ActiveSyncVersionInfoTest, ReadersNeedTheCallersSession) {
    FDevice.InstallExecutable(PlaceholderBuild("mSoarix"));
    // Ends the fixture's session; neither reader may open one for itself.
    ASSERT_TRUE(RapiDisconnect());
    double version = 0;
    TPeltoType kind = otUnknown;
    EXPECT_FALSE(ReadDeviceVersionInfo(version, kind));
    EXPECT_FALSE(ReadDeviceVersionInfoByCopy(version, kind));
    // TearDown disconnects again and expects that to succeed.
    ASSERT_TRUE(RapiConnect(1000));
}

} // namespace
} // namespace pelto
