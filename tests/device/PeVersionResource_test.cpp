#include "device/LocalFileSource.h"
#include "device/PeVersionResource.h"
#include "device/VersionInfo.h"
#include "tests/support/MissingTool.h"
#include "tests/support/PeLayout.h"
#include "tests/support/TempDataFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <stdexcept>

namespace pelto {
namespace {

using test::Get16;
using test::Get32;
using test::Put16;
using test::Put32;

// In the table below Device refuses the machines 0x8664 and 0xAA64, which Any accepts. Device also
// depends on the name of the resource section, while Any can use either the name or the data
// directory.
constexpr TPeMachineCheck Device = TPeMachineCheck::DeviceOnly;
constexpr TPeMachineCheck Any = TPeMachineCheck::AnyMachine;

std::string BuiltPlaceholder(const char* FileName) {
    return std::string(PELTO_BINARY_DIR) + "/placeholder/" + FileName;
}

// Adds a zero byte after each character, which is UTF-16 little-endian for ASCII input only. No
// terminator is added, so "mSoarix" gives 14 bytes.
std::string Utf16(std::string_view Ascii) {
    std::string out;
    for (const char c : Ascii)
        out += {c, '\0'};
    return out;
}

// The search resumes one byte after the start of the last hit, inside the replacement. Callers
// pass texts of equal length; a different length would shift the bytes behind it and make the
// offsets in FLayout wrong.
void ReplaceAll(std::string& Data, std::string_view From, std::string_view To) {
    for (size_t at = Data.find(From); at != std::string::npos; at = Data.find(From, at + 1))
        Data.replace(at, From.size(), To);
}

class PeVersionResourceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FExe = test::ReadFile(BuiltPlaceholder("mSoarix.exe"));
        // RandomDamageIsSurvived writes at offsets below 1024 without a check of its own, so it
        // relies on this size.
        ASSERT_GT(FExe.size(), 1024u);
        FLayout = test::LocatePeLayout(FExe);
        // The block begins with three 16-bit fields, so its key starts at byte 6; 15 characters
        // take 30 bytes. A mismatch stops the test here, before it can patch the wrong place.
        ASSERT_EQ(FExe.compare(FLayout.Block + 6, 30, Utf16("VS_VERSION_INFO")), 0);
    }

    // Reads Bytes as a file on disk, as the local reader does.
    bool Read(const std::string& Bytes, TPeMachineCheck Check, std::vector<uint8_t>& Block) {
        TLocalFileSource source(FTemp.WriteFile("test.exe", Bytes));
        // Even a file of zero bytes has to open, so that a false from the next line speaks of the
        // contents and not of a file that could not be read.
        EXPECT_TRUE(source.IsOpen());
        return ReadPeVersionBlock(source, Check, Block);
    }

    // Takes the route by path, which goes on to parse the block. It can therefore say false where
    // Read says true, as for a block with an unknown internal name.
    bool Identified(const std::string& Bytes) {
        double version = 0;
        TPeltoType kind = otUnknown;
        return ReadFileVersionInfo(FTemp.WriteFile("test.exe", Bytes), version, kind);
    }

    test::TempFolder FTemp;
    std::string FExe;
    test::TPeLayout FLayout;
};

TEST_F(PeVersionResourceTest, BothModesCutTheSameBlockOutOfThePlaceholder) {
    std::vector<uint8_t> device;
    std::vector<uint8_t> any;
    ASSERT_TRUE(Read(FExe, Device, device));
    ASSERT_TRUE(Read(FExe, Any, any));
    EXPECT_EQ(device, any);
    // The data entry holds the address first and the size 4 bytes later. The expected bytes come
    // straight from the file, so two modes that agree on a wrong block would still fail.
    const std::string expected = FExe.substr(FLayout.Block, Get32(FExe, FLayout.DataEntry + 4));
    EXPECT_EQ(std::string(device.begin(), device.end()), expected);
}

TEST_F(PeVersionResourceTest, NamedResourceTypeBeforeTheVersionType) {
    const std::string exe = test::ReadFile(BuiltPlaceholder("mSoarixNamedType.exe"));
    const test::TPeLayout layout = test::LocatePeLayout(exe);
    // A resource directory counts its named entries at offset 12 and its numbered ones at 14, and
    // lists the named ones first. Entries of 8 bytes follow a 16-byte header, so the second one is
    // at Root + 24. A reader that looked only at the first entry would miss the version type.
    ASSERT_EQ(Get16(exe, layout.Root + 12), 1u) << "one named type";
    ASSERT_EQ(layout.TypeEntry, layout.Root + 16 + 8) << "the version type comes second";
    for (const TPeMachineCheck check : {Device, Any}) {
        std::vector<uint8_t> block;
        ASSERT_TRUE(Read(exe, check, block));
        double version = 0;
        TPeltoType kind = otUnknown;
        EXPECT_TRUE(ParseVersionBlock(block, version, kind));
        EXPECT_EQ(version, 1.0);
        EXPECT_EQ(kind, otRegular);
    }
}

// Damage to a good executable: what each reading mode and the local identification answer.
TEST_F(PeVersionResourceTest, DamagedExecutables) {
    using TMutate = std::function<void(std::string&, const test::TPeLayout&)>;
    // The three answers are separate because the routes need different things. In this table
    // Identified is true only where AnyRead is; the reverse fails for blocks that can be cut out
    // but whose contents are not accepted.
    struct Case {
        const char* Name;
        TMutate Mutate;
        bool DeviceRead;
        bool AnyRead;
        bool Identified;
    };
    // Turns ".rsrc" into ".rsrX" at the start of the section header, so a search by name finds
    // nothing while the rest of the header stays good.
    const auto rename = [](std::string& e, const test::TPeLayout& l) {
        e[l.ResourceHeader + 4] = 'X';
    };
    // Only the address is zeroed; the size field next to it keeps its value.
    const auto clearDirectory = [](std::string& e, const test::TPeLayout& l) {
        Put32(e, l.ResourceDataDirectory, 0);
    };
    // Offset 60 of the file holds the position of the PE signature. From there the machine is at
    // +4, the section count at +6 and the optional header size at +20; a section header has its
    // raw size at +16 and its raw position at +20. In a directory entry the second field is an
    // offset from the root whose top bit marks a subdirectory. So 0x80000000 leads back to the
    // root itself, and 0xFFFFFFF0 to offset 0x7FFFFFF0, far outside the section.
    const Case cases[] = {
        {"intact", [](std::string&, const test::TPeLayout&) {}, true, true, true},
        {"no MZ", [](std::string& e, const test::TPeLayout&) { e[1] = 'X'; }, false, false, false},
        {"PE offset below 64", [](std::string& e, const test::TPeLayout&) { Put32(e, 60, 32); }, false,
         false, false},
        {"PE offset past the end", [](std::string& e, const test::TPeLayout&) { Put32(e, 60, 0xFFFFFFF0); },
         false, false, false},
        {"no PE signature", [](std::string& e, const test::TPeLayout& l) { e[l.Pe + 1] = 'X'; }, false,
         false, false},
        {"machine ARM Thumb", [](std::string& e, const test::TPeLayout& l) { Put16(e, l.Pe + 4, 0x01C2); },
         true, true, true},
        {"machine x86-64", [](std::string& e, const test::TPeLayout& l) { Put16(e, l.Pe + 4, 0x8664); },
         false, true, true},
        {"machine ARM64", [](std::string& e, const test::TPeLayout& l) { Put16(e, l.Pe + 4, 0xAA64); },
         false, true, true},
        {"no sections", [](std::string& e, const test::TPeLayout& l) { Put16(e, l.Pe + 6, 0); }, false,
         false, false},
        // The in-place walk stops at ".rsrc"; the local reader wants the whole table.
        {"section table runs past the end",
         [](std::string& e, const test::TPeLayout& l) { Put16(e, l.Pe + 6, 0xFFFF); }, true, false, false},
        {"optional header runs past the end",
         [](std::string& e, const test::TPeLayout& l) { Put16(e, l.Pe + 20, 0xFFFF); }, false, false,
         false},
        {"resource section renamed", rename, false, true, true},
        {"resource data directory cleared", clearDirectory, true, true, true},
        {"renamed and directory cleared",
         [&](std::string& e, const test::TPeLayout& l) {
             // Each change alone leaves Any one way to the resources; both together leave none.
             rename(e, l);
             clearDirectory(e, l);
         },
         false, false, false},
        {"resource data past the end",
         [](std::string& e, const test::TPeLayout& l) { Put32(e, l.ResourceHeader + 20, 0xFFFFFF00); },
         false, false, false},
        {"resource section without raw data",
         [](std::string& e, const test::TPeLayout& l) { Put32(e, l.ResourceHeader + 16, 0); }, false, false,
         false},
        // Read where it is needed, never allocated whole.
        {"resource section claims 1.5 GB",
         [](std::string& e, const test::TPeLayout& l) { Put32(e, l.ResourceHeader + 16, 0x60000000); },
         true, true, true},
        {"empty root directory",
         [](std::string& e, const test::TPeLayout& l) {
             // Both counts have to go, since the entries are split between named at 12 and
             // numbered at 14.
             Put16(e, l.Root + 12, 0);
             Put16(e, l.Root + 14, 0);
         },
         false, false, false},
        {"root entries past the section",
         [](std::string& e, const test::TPeLayout& l) { Put16(e, l.Root + 14, 0xFFFF); }, false, false,
         false},
        {"no version type", [](std::string& e, const test::TPeLayout& l) { Put32(e, l.TypeEntry, 17); },
         false, false, false},
        {"name level outside the section",
         [](std::string& e, const test::TPeLayout& l) { Put32(e, l.TypeEntry + 4, 0xFFFFFFF0); }, false,
         false, false},
        {"name level is the root itself",
         [](std::string& e, const test::TPeLayout& l) { Put32(e, l.TypeEntry + 4, 0x80000000); }, false,
         false, false},
        {"empty language level",
         [](std::string& e, const test::TPeLayout& l) {
             Put16(e, l.LanguageLevel + 12, 0);
             Put16(e, l.LanguageLevel + 14, 0);
         },
         false, false, false},
        {"language entry is a subdirectory",
         [](std::string& e, const test::TPeLayout& l) {
             // The first entry starts at 16 and its second field at 20. Setting the top bit keeps
             // the offset but declares a further directory where the data entry is expected.
             Put32(e, l.LanguageLevel + 20, Get32(e, l.LanguageLevel + 20) | 0x80000000);
         },
         false, false, false},
        {"data address zero", [](std::string& e, const test::TPeLayout& l) { Put32(e, l.DataEntry, 0); },
         false, false, false},
        {"data address below the section",
         [](std::string& e, const test::TPeLayout& l) { Put32(e, l.DataEntry, l.ResourceAddress - 4); },
         false, false, false},
        {"data address far past the section",
         [](std::string& e, const test::TPeLayout& l) { Put32(e, l.DataEntry, 0xFFFFFFF0); }, false, false,
         false},
        {"data size zero", [](std::string& e, const test::TPeLayout& l) { Put32(e, l.DataEntry + 4, 0); },
         false, false, false},
        {"data size huge",
         [](std::string& e, const test::TPeLayout& l) { Put32(e, l.DataEntry + 4, 0xFFFFFFFF); }, true,
         true, true},
        {"block length zero", [](std::string& e, const test::TPeLayout& l) { Put16(e, l.Block, 0); }, true,
         true, false},
        {"block length past the resource",
         [](std::string& e, const test::TPeLayout& l) { Put16(e, l.Block, 0xFFFF); }, true, true, false},
        {"block key with lower-case hex digits",
         [](std::string& e, const test::TPeLayout&) {
             // The key combines language 0409 with code page 04B0 in hexadecimal, and the lookup
             // must accept either letter case.
             ReplaceAll(e, Utf16("040904B0"), Utf16("040904b0"));
         },
         true, true, true},
        {"block key of another language",
         [](std::string& e, const test::TPeLayout&) {
             // The block can still be cut out, but its strings now stand under language 0407,
             // where the lookup does not find them.
             ReplaceAll(e, Utf16("040904B0"), Utf16("040704B0"));
         },
         true, true, false},
        {"unknown internal name",
         [](std::string& e, const test::TPeLayout&) {
             // The terminating zero belongs to the search text, so a longer string that merely
             // begins with the name, such as a file name with its extension, stays as it is.
             ReplaceAll(e, Utf16("mSoarix") + std::string(2, '\0'),
                        Utf16("xSoarix") + std::string(2, '\0'));
         },
         true, true, false},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh copy, because the offsets in FLayout describe the intact file
        // and damage must not add up.
        std::string exe = FExe;
        c.Mutate(exe, FLayout);
        std::vector<uint8_t> block;
        EXPECT_EQ(Read(exe, Device, block), c.DeviceRead) << c.Name;
        EXPECT_EQ(Read(exe, Any, block), c.AnyRead) << c.Name;
        // The block states its own length in 16 bits, so 0xFFFF is the limit. The row with a data
        // size of 0xFFFFFFFF succeeds, which means the size has to be capped and not taken as it
        // stands.
        EXPECT_LE(block.size(), 0xFFFFu) << c.Name;
        EXPECT_EQ(Identified(exe), c.Identified) << c.Name;
    }
}

TEST_F(PeVersionResourceTest, TruncatedExecutables) {
    // Each cut falls inside a structure the walk needs: 63 is one byte short of the 64-byte DOS
    // header, Pe + 23 one short of the signature and file header (4 + 20), and DataEntry + 4 lies
    // between address and size. BlockEnd - 1 must fail while BlockEnd passes below, which fixes
    // the limit to the byte.
    const size_t cuts[] = {0,
                           1,
                           63,
                           FLayout.Pe + 23,
                           FLayout.ResourceHeader + 20,
                           FLayout.Root + 8,
                           FLayout.DataEntry + 4,
                           FLayout.Block + 10,
                           FLayout.BlockEnd - 1};
    for (const size_t cut : cuts) {
        std::vector<uint8_t> block;
        EXPECT_FALSE(Read(FExe.substr(0, cut), Device, block)) << cut;
        EXPECT_FALSE(Read(FExe.substr(0, cut), Any, block)) << cut;
    }
    // Whatever follows the version block is not needed.
    std::vector<uint8_t> block;
    EXPECT_TRUE(Read(FExe.substr(0, FLayout.BlockEnd), Device, block));
    EXPECT_TRUE(Identified(FExe.substr(0, FLayout.BlockEnd)));
}

// Random damage to the headers and the resource section must never crash, hang or read
// out of bounds (the sanitizer build checks the last), and a block is never oversized.
TEST_F(PeVersionResourceTest, RandomDamageIsSurvived) {
    std::mt19937 random(20240611);
    const size_t resourceSize = FLayout.BlockEnd - FLayout.Root;
    for (int round = 0; round < 300; ++round) {
        std::string exe = FExe;
        const int flips = 1 + round % 4;
        for (int i = 0; i < flips; ++i) {
            const size_t at =
                random() % 2 == 0 ? random() % 1024 : FLayout.Root + random() % resourceSize;
            exe[at] = static_cast<char>(random());
        }
        for (const TPeMachineCheck check : {Device, Any}) {
            std::vector<uint8_t> block;
            if (Read(exe, check, block)) {
                EXPECT_GT(block.size(), 0u);
                EXPECT_LE(block.size(), 0xFFFFu);
                double version = 0;
                TPeltoType kind = otUnknown;
                // Any answer will do: the block is garbage, and only a crash would be wrong.
                (void)ParseVersionBlock(block, version, kind);
            }
        }
    }
}

TEST(PeVersionResourceFixtureTest, Pe32PlusLauncherFromDistlib) {
    const std::string exe =
        test::ReadFile(std::string(PELTO_TEST_DATA_DIR) + "/pe/distlib-t64.exe");
    ASSERT_FALSE(exe.empty());
    test::TempFolder temp;
    TLocalFileSource source(temp.WriteFile("t64.exe", exe));
    std::vector<uint8_t> block;
    EXPECT_FALSE(ReadPeVersionBlock(source, Device, block)) << "machine 0x8664";
    ASSERT_TRUE(ReadPeVersionBlock(source, Any, block));
    EXPECT_EQ(block.size(), 776u);
    TVersionStrings strings;
    EXPECT_FALSE(QueryVersionStrings(block, strings)) << "its table is 080904b0";
    std::string text(block.begin(), block.end());
    // Both keys have 8 characters, so the block keeps its length and its inner offsets, and the
    // strings can be read under the key the lookup expects.
    ReplaceAll(text, Utf16("080904b0"), Utf16("040904B0"));
    ASSERT_TRUE(QueryVersionStrings({text.begin(), text.end()}, strings));
    EXPECT_EQ(strings.ProductVersion, "1.1.0.14");
    EXPECT_EQ(strings.InternalName, "t64.exe");
}

TEST(PeVersionResourceFixtureTest, MingwRuntimeLibrary) {
    const std::string path = "/usr/i686-w64-mingw32/lib/libwinpthread-1.dll";
    TLocalFileSource source(path);
    if (!source.IsOpen())
        PELTO_SKIP_MISSING_TOOL() << path << " is not installed";
    std::vector<uint8_t> device;
    std::vector<uint8_t> any;
    ASSERT_TRUE(ReadPeVersionBlock(source, Device, device));
    ASSERT_TRUE(ReadPeVersionBlock(source, Any, any));
    EXPECT_EQ(device, any);
    EXPECT_EQ(any.size(), 1016u);
    TVersionStrings strings;
    ASSERT_TRUE(QueryVersionStrings(any, strings)) << "its table is 040904b0";
    EXPECT_EQ(strings.ProductVersion, "1, 0, 0, 0");
    EXPECT_EQ(strings.InternalName, "WinPthreadGC");
    double version = 0;
    TPeltoType kind = otRegular;
    EXPECT_FALSE(ReadFileVersionInfo(path, version, kind));
    EXPECT_EQ(version, 1.0);
    EXPECT_EQ(kind, otUnknown);
}

// A source that fails in the middle of the walk, as a device pulled out would.
class TFailingSource : public IRandomAccessSource {
  public:
    TFailingSource(const std::string& Data, int ReadsBeforeFailure, bool Throw)
        : FData(Data), FReadsLeft(ReadsBeforeFailure), FThrow(Throw) {}
    bool ReadAt(uint64_t Offset, void* Buffer, size_t Length) override {
        // Compares before counting down: with 2 the first two reads succeed and the third fails.
        // The counter then goes below zero and later reads succeed again, so a caller that ignored
        // the failure would be served and could return true.
        if (FReadsLeft-- == 0) {
            if (FThrow)
                throw std::runtime_error("connection lost");
            return false;
        }
        // The offset is checked first so that the subtraction cannot wrap. With 100 bytes, offset
        // 90 and length 20, 20 is more than the 10 left and the read is refused.
        if (Offset > FData.size() || Length > FData.size() - Offset)
            return false;
        FData.copy(static_cast<char*>(Buffer), Length, Offset);
        return true;
    }

  private:
    // Held by reference, so the data must outlive the source; the fixture's FExe does.
    const std::string& FData;
    int FReadsLeft;
    bool FThrow;
};

// Allows one more read on each pass until the walk succeeds, so each read it makes is the failing
// one once, first by returning false and then by throwing. Both must come out as false with no
// block.
TEST_F(PeVersionResourceTest, AFailingSourceGivesFalseAtEveryStep) {
    for (const bool doThrow : {false, true}) {
        for (int reads = 0;; ++reads) {
            TFailingSource source(FExe, reads, doThrow);
            std::vector<uint8_t> block;
            if (ReadPeVersionBlock(source, Device, block))
                break; // every read the walk needs has succeeded
            EXPECT_TRUE(block.empty());
            // Ends the otherwise endless loop if the walk never succeeds.
            ASSERT_LT(reads, 100);
        }
    }
}

} // namespace
} // namespace pelto
