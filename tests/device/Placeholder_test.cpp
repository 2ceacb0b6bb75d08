/*
 * Checks the placeholder executables in their two forms, the files made by the build and the bytes
 * embedded in the program. One table ties resource name, file name and kind together, and the
 * tests loop over it to compare the forms, identify the files and inspect their headers. A new
 * build is covered once it has a row there.
 */
#include "device/VersionInfo.h"
#include "placeholder/PlaceholderResources.h"
#include "tests/support/TempDataFolder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace pelto {
namespace {

struct TBuild {
    const char* ResourceName;
    const char* FileName;
    TPeltoType Kind;
};

constexpr TBuild Builds[] = {
    {"DUMMYEXE", "mSoarix.exe", otRegular},
    {"PARADUMMYEXE", "mSoarixPARA.exe", otPara3},
    {"IGCDUMMYEXE", "mSoarixIGC.exe", otIGC},
};

std::string BuiltFile(const char* FileName) {
    return std::string(PELTO_BINARY_DIR) + "/placeholder/" + FileName;
}

uint32_t DWordAt(std::string_view Data, size_t Offset) {
    uint32_t value = 0;
    // Copied because the offset need not be aligned. Nothing checks the range, so the caller must
    // make sure of it.
    std::memcpy(&value, Data.data() + Offset, sizeof value); // the test host is little-endian
    return value;
}

TEST(PlaceholderTest, EmbeddedBytesEqualTheBuiltFiles) {
    for (const TBuild& build : Builds) {
        const std::string built = test::ReadFile(BuiltFile(build.FileName));
        ASSERT_FALSE(built.empty()) << build.FileName;
        EXPECT_EQ(GetPlaceholderResource(build.ResourceName), built) << build.ResourceName;
        EXPECT_EQ(GetPlaceholderExecutable(build.Kind), built) << build.ResourceName;
    }
    // Names compare with case, and an unknown name or kind gives an empty result.
    EXPECT_TRUE(GetPlaceholderResource("dummyexe").empty());
    EXPECT_TRUE(GetPlaceholderResource("").empty());
    EXPECT_TRUE(GetPlaceholderExecutable(otUnknown).empty());
}

TEST(PlaceholderTest, EachBuildIsIdentifiedAsVersionOneOfItsKind) {
    for (const TBuild& build : Builds) {
        // Starts at a value no build has, so 1.0 must come from the file.
        double version = -1;
        TPeltoType kind = otUnknown;
        EXPECT_TRUE(ReadFileVersionInfo(BuiltFile(build.FileName), version, kind))
            << build.FileName;
        EXPECT_EQ(version, 1.0) << build.FileName;
        EXPECT_EQ(kind, build.Kind) << build.FileName;
    }
}

TEST(PlaceholderTest, BuildsAre32BitConsoleProgramsWithoutTimeStamp) {
    for (const TBuild& build : Builds) {
        const std::string_view exe = GetPlaceholderResource(build.ResourceName);
        ASSERT_GT(exe.size(), 0x200u);
        ASSERT_EQ(exe.substr(0, 2), "MZ");
        const uint32_t pe = DWordAt(exe, 60);
        ASSERT_LT(pe + 24 + 70, exe.size());
        // The length is given because the text contains zeros; without it the view would end after
        // "PE".
        EXPECT_EQ(exe.substr(pe, 4), std::string_view("PE\0\0", 4));
        EXPECT_EQ(DWordAt(exe, pe + 4) & 0xFFFF, 0x014Cu) << "machine i386";
        EXPECT_EQ(DWordAt(exe, pe + 8), 0u) << "no time stamp";
        // The optional header starts after 4 signature and 20 header bytes; the mask keeps the
        // 16-bit field of the 32 bits read.
        EXPECT_EQ(DWordAt(exe, pe + 24) & 0xFFFF, 0x10Bu) << "PE32";
        EXPECT_EQ(DWordAt(exe, pe + 24 + 68) & 0xFFFF, 3u) << "console subsystem";
    }
}

} // namespace
} // namespace pelto
