#include "device/ActiveSyncVersionInfo.h"
#include "device/Rapi.h"
#include "tests/support/RapiEmulator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

namespace pelto {
namespace {

namespace fs = std::filesystem;
using test::PlaceholderBuild;

const bool GEmulator = test::UseRapiEmulator();

uint32_t DWordAt(const std::string& Data, size_t Offset) {
    uint32_t value = 0;
    std::memcpy(&value, Data.data() + Offset, sizeof value);
    return value;
}

void PutWord(std::string& Data, size_t Offset, uint16_t Value) {
    std::memcpy(Data.data() + Offset, &Value, sizeof Value);
}

void PutDWord(std::string& Data, size_t Offset, uint32_t Value) {
    std::memcpy(Data.data() + Offset, &Value, sizeof Value);
}

// Offsets of the structures of a PE file that the mutations below aim at.
struct TPeLayout {
    size_t PeHeader = 0;
    size_t SectionTable = 0;
    size_t ResourceSectionHeader = 0;
    size_t ResourceData = 0;
};

TPeLayout LayoutOf(const std::string& Image) {
    TPeLayout layout;
    layout.PeHeader = DWordAt(Image, 60);
    const uint16_t sections = static_cast<uint16_t>(DWordAt(Image, layout.PeHeader + 6));
    const uint16_t optional = static_cast<uint16_t>(DWordAt(Image, layout.PeHeader + 20));
    layout.SectionTable = layout.PeHeader + 24 + optional;
    for (size_t i = 0; i < sections; ++i) {
        const size_t header = layout.SectionTable + i * 40;
        if (Image.compare(header, 5, ".rsrc") == 0) {
            layout.ResourceSectionHeader = header;
            layout.ResourceData = DWordAt(Image, header + 20);
        }
    }
    return layout;
}

class ActiveSyncVersionInfoTest : public test::TempDataFolderTest {
  protected:
    void SetUp() override {
        test::TempDataFolderTest::SetUp();
        ASSERT_TRUE(GEmulator);
        LoadRapi();
        ASSERT_TRUE(RapiConnect(1000));
    }
    void TearDown() override {
        // The disconnect must succeed, so a test that ends the session itself has to connect again
        // before it returns.
        EXPECT_TRUE(RapiDisconnect());
        EXPECT_EQ(test::EmulatorOpenFiles(), 0) << "every path closes the device file";
        EXPECT_FALSE(fs::exists(AppFolder() + "/MSOARIX.EXE")) << "no local copy left";
        test::TempDataFolderTest::TearDown();
    }

    // Takes raw bytes rather than a build's path, so that patched and truncated images can be put
    // where the readers look.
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

        // Resetting both values keeps the second reader from passing on results left by the first.
        version = 0;
        kind = otUnknown;
        EXPECT_TRUE(ReadDeviceVersionInfoByCopy(version, kind)) << c.Build;
        EXPECT_EQ(kind, c.Kind) << c.Build;
        EXPECT_DOUBLE_EQ(version, 1.0) << c.Build;
    }
}

TEST_F(ActiveSyncVersionInfoTest, InPlaceReaderRefusesOtherMachines) {
    std::string image = test::ReadFile(PlaceholderBuild("mSoarix"));
    const TPeLayout layout = LayoutOf(image);
    const struct {
        uint16_t Machine;
        bool Accepted;
    } cases[] = {{0x014C, true}, {0x01C2, true}, {0x8664, false}, {0x01C4, false}, {0, false}};
    for (const auto& c : cases) {
        PutWord(image, layout.PeHeader + 4, c.Machine);
        Install(image);
        double version = 0;
        TPeltoType kind = otUnknown;
        EXPECT_EQ(ReadDeviceVersionInfo(version, kind), c.Accepted) << std::hex << c.Machine;
        EXPECT_EQ(kind, c.Accepted ? otRegular : otUnknown);
    }
    // The copy is read like any local file, whatever its machine.
    double version = 0;
    TPeltoType kind = otUnknown;
    EXPECT_TRUE(ReadDeviceVersionInfoByCopy(version, kind));
}

TEST_F(ActiveSyncVersionInfoTest, MalformedExecutablesAreNotIdentified) {
    const std::string original = test::ReadFile(PlaceholderBuild("mSoarixIGC"));
    const TPeLayout layout = LayoutOf(original);
    ASSERT_NE(layout.ResourceSectionHeader, 0u);
    const struct {
        const char* Name;
        std::function<void(std::string&)> Mutate;
    } cases[] = {
        {"no MZ", [](std::string& i) { i[0] = 'Z'; }},
        {"PE header inside the DOS header", [](std::string& i) { PutDWord(i, 60, 32); }},
        {"PE header past the end", [](std::string& i) { PutDWord(i, 60, 0x7FFFFFF0); }},
        {"PE header offset all ones", [](std::string& i) { PutDWord(i, 60, 0xFFFFFFFF); }},
        {"no PE signature", [&](std::string& i) { i[layout.PeHeader] = 'X'; }},
        {"no sections", [&](std::string& i) { PutWord(i, layout.PeHeader + 6, 0); }},
        {"optional header past the end",
         [&](std::string& i) { PutWord(i, layout.PeHeader + 20, 0xFFFF); }},
        {"no .rsrc section", [&](std::string& i) { i[layout.ResourceSectionHeader + 1] = 'R'; }},
        {"resource data past the end",
         [&](std::string& i) { PutDWord(i, layout.ResourceSectionHeader + 20, 0x7FFFFF00); }},
        {"resource size too small",
         [&](std::string& i) { PutDWord(i, layout.ResourceSectionHeader + 16, 20); }},
        {"root directory claims every entry",
         [&](std::string& i) {
             PutWord(i, layout.ResourceData + 12, 0xFFFF);
             PutWord(i, layout.ResourceData + 14, 0xFFFF);
         }},
        {"no type entries",
         [&](std::string& i) {
             PutWord(i, layout.ResourceData + 12, 0);
             PutWord(i, layout.ResourceData + 14, 0);
         }},
        {"section starts past the version data",
         [&](std::string& i) { PutDWord(i, layout.ResourceSectionHeader + 12, 0x7FFFFFFF); }},
    };
    for (const auto& c : cases) {
        std::string image = original;
        c.Mutate(image);
        Install(image);
        double version = 0;
        TPeltoType kind = otUnknown;
        EXPECT_FALSE(ReadDeviceVersionInfo(version, kind)) << c.Name;
        EXPECT_EQ(kind, otUnknown) << c.Name;
        EXPECT_EQ(test::EmulatorOpenFiles(), 0) << c.Name;
    }
}

TEST_F(ActiveSyncVersionInfoTest, TruncatedExecutablesAreNotIdentified) {
    // Cut short anywhere before the end of the version block, the file is not identified;
    // from there on the rest is not needed.
    const std::string original = test::ReadFile(PlaceholderBuild("mSoarix"));
    const TPeLayout layout = LayoutOf(original);
    size_t firstIdentified = 0;
    for (size_t length = 0; length <= original.size(); length += length < 1024 ? 13 : 61) {
        Install(original.substr(0, length));
        double version = 0;
        TPeltoType kind = otUnknown;
        const bool identified = ReadDeviceVersionInfo(version, kind);
        if (identified && !firstIdentified)
            firstIdentified = length;
        EXPECT_EQ(identified, firstIdentified != 0) << length;
        if (length % 8 == 0) {
            EXPECT_EQ(ReadDeviceVersionInfoByCopy(version, kind), identified) << length;
        }
    }
    EXPECT_GT(firstIdentified, layout.ResourceData + 16);
}

TEST_F(ActiveSyncVersionInfoTest, UnreadableOrMissingExecutableIsNotIdentified) {
    double version = 0;
    TPeltoType kind = otUnknown;
    // Nothing is installed yet, so this is the missing file; further down the file exists but its
    // reads fail.
    EXPECT_FALSE(ReadDeviceVersionInfo(version, kind));
    EXPECT_FALSE(ReadDeviceVersionInfoByCopy(version, kind));

    FDevice.InstallExecutable(PlaceholderBuild("mSoarix"));
    FDevice.FailReads(true);
    EXPECT_FALSE(ReadDeviceVersionInfo(version, kind));
    EXPECT_FALSE(ReadDeviceVersionInfoByCopy(version, kind));
    EXPECT_EQ(kind, otUnknown);
}

TEST_F(ActiveSyncVersionInfoTest, ByCopyReplacesAStaleLocalCopy) {
    FDevice.InstallExecutable(PlaceholderBuild("mSoarixPARA"));
    fs::create_directories(AppFolder());
    // The stale copy is of another kind on purpose: if it were read instead of being replaced, the
    // result would be otIGC.
    fs::copy_file(PlaceholderBuild("mSoarixIGC"), AppFolder() + "/MSOARIX.EXE");
    double version = 0;
    TPeltoType kind = otUnknown;
    EXPECT_TRUE(ReadDeviceVersionInfoByCopy(version, kind));
    EXPECT_EQ(kind, otPara3);
}

TEST_F(ActiveSyncVersionInfoTest, ReadersNeedTheCallersSession) {
    FDevice.InstallExecutable(PlaceholderBuild("mSoarix"));
    ASSERT_TRUE(RapiDisconnect());
    double version = 0;
    TPeltoType kind = otUnknown;
    EXPECT_FALSE(ReadDeviceVersionInfo(version, kind));
    EXPECT_FALSE(ReadDeviceVersionInfoByCopy(version, kind));
    // TearDown expects an open session to close.
    ASSERT_TRUE(RapiConnect(1000));
}

} // namespace
} // namespace pelto
