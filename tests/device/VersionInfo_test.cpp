/*
 * Builds version resources byte by byte in memory and checks what is read from them, from single
 * version texts up to files on disk. Node lays out one node with its padding, String and Block
 * nest such nodes into a whole tree, and PeltoBlock fills that tree with the strings of a Pelto.
 * Damaged blocks are made from well-formed ones by overwriting length words or cutting off the
 * end, so the offsets used there depend on how Node pads. The last tests go through real files,
 * where the reason for a refusal must also reach the log.
 */
#include "device/VersionInfo.h"
#include "tests/support/TempDataFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <sys/stat.h>

namespace pelto {
namespace {

using TBytes = std::vector<uint8_t>;

// Counts from the start of Data, which is right for nested nodes too: a child is built from its
// own offset 0 and then inserted at a multiple of four, so its inner alignment still holds in the
// parent.
void PadToDWord(TBytes& Data) {
    while (Data.size() % 4 != 0)
        Data.push_back(0);
}

// Low byte first, so 0x04BD is stored as BD 04. It overwrites and does not append: both bytes must
// exist already.
void PutWord(TBytes& Data, size_t At, uint16_t Value) {
    Data[At] = static_cast<uint8_t>(Value);
    Data[At + 1] = static_cast<uint8_t>(Value >> 8);
}

// Writes UTF-16 with the low byte first and a two-byte zero at the end, so "IGC" takes 8 bytes.
TBytes Utf16z(std::u16string_view Text) {
    TBytes out;
    for (const char16_t c : Text) {
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
    out.insert(out.end(), {0, 0});
    return out;
}

// One VS_VERSIONINFO node as resource compilers lay it out.
TBytes Node(std::u16string_view Key, uint16_t Type, uint16_t ValueLength, const TBytes& Value,
            const std::vector<TBytes>& Children = {}) {
    // Room for three words: total length, value length and type. They are filled in at the end,
    // because the total is not known before.
    TBytes node(6, 0);
    const TBytes key = Utf16z(Key);
    node.insert(node.end(), key.begin(), key.end());
    // The value has to start at a multiple of four. The key "FileVersion" ends at 6 + 24 = 30 and
    // gets two bytes of padding; "ProductVersion" ends at 6 + 30 = 36 and gets none.
    PadToDWord(node);
    node.insert(node.end(), Value.begin(), Value.end());
    for (const TBytes& child : Children) {
        // Padding between children counts towards the parent's length, not the child's. Nothing is
        // added after the last child.
        PadToDWord(node);
        node.insert(node.end(), child.begin(), child.end());
    }
    PutWord(node, 0, static_cast<uint16_t>(node.size()));
    // Taken from the caller and not worked out from Value, so that a test can state a length that
    // does not match the bytes.
    PutWord(node, 2, ValueLength);
    PutWord(node, 4, Type);
    return node;
}

// For text the value length is in characters, with the ending zero: "5.12" gives 5, though it
// takes 10 bytes.
TBytes String(std::u16string_view Key, std::u16string_view Value) {
    return Node(Key, 1, static_cast<uint16_t>(Value.size() + 1), Utf16z(Value));
}

// Puts one string table under StringFileInfo, beside VarFileInfo. TableKey changes the table's key
// alone; the Translation value stays the same for any key.
TBytes Block(std::u16string_view TableKey, const std::vector<TBytes>& Strings,
             bool VarFileInfoFirst = false) {
    // Apart from the signature 0xFEEF04BD, written as two words, the fixed part stays zero. A
    // version found in a test can therefore only come from the strings.
    TBytes fixed(52, 0);
    PutWord(fixed, 0, 0x04BD);
    PutWord(fixed, 2, 0xFEEF);
    const TBytes stringInfo =
        Node(u"StringFileInfo", 1, 0, {}, {Node(TableKey, 1, 0, {}, Strings)});
    const TBytes varInfo =
        Node(u"VarFileInfo", 1, 0, {}, {Node(u"Translation", 0, 4, {0x09, 0x04, 0xB0, 0x04})});
    // Both orders occur in the tests, so a reader that looks only at the first child would fail.
    return Node(u"VS_VERSION_INFO", 0, 52, fixed,
                VarFileInfoFirst ? std::vector{varInfo, stringInfo}
                                 : std::vector{stringInfo, varInfo});
}

// FileVersion comes first, so a reader has to step over a string it does not want before it gets
// to the others.
TBytes PeltoBlock(std::u16string_view TableKey = u"040904B0") {
    return Block(TableKey, {String(u"FileVersion", u"5, 12, 0, 1380"),
                            String(u"InternalName", u"mSoarix PARA"),
                            String(u"ProductVersion", u"5, 12, 0, 1380")});
}

TEST(VersionTextToNumberTest, Table) {
    // A locale with a decimal comma must not change the reading.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    // The first two parts make the number, but only when a second separator follows them:
    // "5.12.0.1380" gives 5.12, while "5.12" gives 0. Comma and point both separate, and spaces
    // around a part are allowed, a tab is not. The second part keeps its digits as decimals, so
    // "6.02.1" is 6.02 and not 6.2. Anything else in the first two parts, such as an exponent or a
    // letter, gives 0.
    struct Case {
        std::string Text;
        double Number;
    } cases[] = {
        {"5, 12, 0, 1380", 5.12},
        {"5.12.0.1380", 5.12},
        {"5.12", 0},
        {"5", 0},
        {"", 0},
        {"5.9.1.0", 5.9},
        {"1, 0, 0, 1", 1.0},
        {" 6 ,2 , 0", 6.2},
        {"5,12,0", 5.12},
        {"6.02.1", 6.02},
        {"a.b.c", 0},
        {"5x.1.2", 0},
        {"1e3.1.2", 0},
        {"..", 0},
        {"5.1\t.2", 0},
        {"-1.5.0", -1.5},
        {std::string(400, '9') + ".1.0", 0}, // beyond the range of a double
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(VersionTextToNumber(c.Text), c.Number) << c.Text;
    // The locale belongs to the whole process, so later tests would inherit the German one.
    std::setlocale(LC_ALL, "C");
    // The result is a decimal number and not an ordered version: 5.9 is greater than 5.12. Code
    // that compares versions has to reckon with this.
    EXPECT_GT(VersionTextToNumber("5.9.1.0"), VersionTextToNumber("5.12.0.0"));
}

// The whole name has to match, in upper or lower case. A space at either end, a missing space in
// the middle or a suffix makes it unknown.
TEST(KindFromInternalNameTest, Table) {
    struct Case {
        const char* Name;
        TPeltoType Kind;
    } cases[] = {
        {"mSoarix", otRegular},        {"MSOARIX", otRegular},  {"mSoarix PARA", otPara3},
        {"MSOARIX Para", otPara3},     {"mSoarix IGC", otIGC},  {"msoarix igc", otIGC},
        {"mSoarix Para 3", otUnknown}, {"mSoarix ", otUnknown}, {" mSoarix", otUnknown},
        {"mSoarixPARA", otUnknown},    {"", otUnknown},         {"mSoarix.DLL", otUnknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KindFromInternalName(c.Name), c.Kind) << c.Name;
}

TEST(QueryVersionStringsTest, WellFormedBlocks) {
    // Value lengths in real files vary, so the text has to end at its first zero or at the end of
    // the node, whichever comes first. "5.9.1" with two more zeros is built with an explicit size
    // of 7, since a plain literal would stop at the first zero. "IGC" has length 3 and no zero of
    // its own, and must not run on into the next string.
    struct Case {
        const char* Name;
        TBytes Block;
        const char* ProductVersion;
        const char* InternalName;
    } cases[] = {
        {"placeholder layout", PeltoBlock(), "5, 12, 0, 1380", "mSoarix PARA"},
        {"lower-case hex digits", PeltoBlock(u"040904b0"), "5, 12, 0, 1380", "mSoarix PARA"},
        {"string information after the variable part",
         Block(u"040904B0", {String(u"ProductVersion", u"1.0.0.1")}, true), "1.0.0.1", ""},
        {"trailing zeros in the value",
         Block(u"040904B0",
               {Node(u"ProductVersion", 1, 8, Utf16z(std::u16string(u"5.9.1\0\0", 7)))}),
         "5.9.1", ""},
        {"value length counted in bytes",
         Block(u"040904B0", {Node(u"ProductVersion", 1, 18, Utf16z(u"6.1.0.0"))}), "6.1.0.0", ""},
        {"value without its terminating zero",
         Block(u"040904B0", {Node(u"InternalName", 1, 3, {'I', 0, 'G', 0, 'C', 0}),
                             String(u"ProductVersion", u"1.2.3")}),
         "1.2.3", "IGC"},
        {"empty value", Block(u"040904B0", {Node(u"ProductVersion", 1, 0, {})}), "", ""},
        {"non-ASCII value", Block(u"040904B0", {String(u"ProductVersion", u"1.0.0 \u00e9")}),
         "1.0.0 \xC3\xA9", ""},
        {"keys in another case",
         Block(u"040904B0", {String(u"PRODUCTVERSION", u"1.0.0"), String(u"internalname", u"x")}),
         "1.0.0", "x"},
    };
    for (const Case& c : cases) {
        TVersionStrings strings;
        EXPECT_TRUE(QueryVersionStrings(c.Block, strings)) << c.Name;
        // A flag of its own is needed because an empty product version is still a found one, as
        // the empty value case shows.
        EXPECT_TRUE(strings.HasProductVersion) << c.Name;
        EXPECT_EQ(strings.ProductVersion, c.ProductVersion) << c.Name;
        EXPECT_EQ(strings.InternalName, c.InternalName) << c.Name;
    }
}

TEST(QueryVersionStringsTest, BlocksThatGiveNothing) {
    TBytes childTooLong = PeltoBlock();
    // StringFileInfo starts at 0x5C: 6 bytes of header and 32 of key make 38, padded to 40, and
    // the fixed part of 52 brings it to 92. Its first word is its length.
    PutWord(childTooLong, 0x5C, 0x7FFF); // StringFileInfo claims more than its parent
    TBytes childOfLengthZero = PeltoBlock();
    // A reader that moves on by the child's length would stay at this child for ever.
    PutWord(childOfLengthZero, 0x5C, 0);
    TBytes keyWithoutEnd = Node(u"VS_VERSION_INFO", 0, 0, {});
    // The node is 38 bytes padded to 40. Cutting four takes the padding and the zero that ends the
    // key, so the key runs up to the very end of the data.
    keyWithoutEnd.resize(keyWithoutEnd.size() - 4);
    // The length is corrected to 36, so that the missing zero is the only thing wrong with the
    // node.
    PutWord(keyWithoutEnd, 0, static_cast<uint16_t>(keyWithoutEnd.size()));
    // If the layout changed, the words written above would land somewhere else and the two cases
    // would test nothing; the key's first letter, behind the three header words, shows that they
    // hit.
    ASSERT_EQ(PeltoBlock()[0x5C + 6], 'S') << "0x5C is where StringFileInfo starts";

    // Only the table 040904B0 counts. In the two language cases the strings are complete and the
    // Translation value still names the usual language, yet nothing may be taken.
    struct Case {
        const char* Name;
        TBytes Block;
    } cases[] = {
        {"empty", {}},
        {"another language", PeltoBlock(u"040704B0")},
        {"neutral language", PeltoBlock(u"000004B0")},
        {"no product version", Block(u"040904B0", {String(u"InternalName", u"mSoarix")})},
        {"child longer than its parent", childTooLong},
        {"child of length zero", childOfLengthZero},
        {"key without its terminating zero", keyWithoutEnd},
    };
    for (const Case& c : cases) {
        TVersionStrings strings;
        EXPECT_FALSE(QueryVersionStrings(c.Block, strings)) << c.Name;
        EXPECT_FALSE(strings.HasProductVersion) << c.Name;
    }
}

TEST(QueryVersionStringsTest, EveryTruncationGivesFalse) {
    // VarFileInfo comes last here, so the longest cuts still contain the string table whole. They
    // must fail as well, since the block is shorter than its own length word says.
    const TBytes block = PeltoBlock();
    for (size_t size = 0; size < block.size(); ++size) {
        // An exact-size copy, so that the sanitizer build sees any read past the end.
        const TBytes cut(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(size));
        TVersionStrings strings;
        EXPECT_FALSE(QueryVersionStrings(cut, strings)) << size;
    }
}

TEST(ParseVersionBlockTest, KeepsWhatWasFoundEvenWhenNotAPelto) {
    // Result needs both a known kind and a version other than 0. The outputs are filled
    // independently of it: another program still reports 1.0, and a two-part version still reports
    // the kind.
    struct Case {
        const char* Name;
        TBytes Block;
        bool Result;
        double Version;
        TPeltoType Kind;
    } cases[] = {
        {"Pelto 3", PeltoBlock(), true, 5.12, otPara3},
        {"two-part version",
         Block(u"040904B0",
               {String(u"InternalName", u"mSoarix"), String(u"ProductVersion", u"5.12")}),
         false, 0, otRegular},
        {"other program",
         Block(u"040904B0", {String(u"InternalName", u"WinPthreadGC"),
                             String(u"ProductVersion", u"1, 0, 0, 0")}),
         false, 1.0, otUnknown},
        {"no internal name", Block(u"040904B0", {String(u"ProductVersion", u"6, 1, 0, 0")}), false,
         6.1, otUnknown},
        {"another language", PeltoBlock(u"040704B0"), false, 0, otUnknown},
    };
    for (const Case& c : cases) {
        // Neither start value is expected by a case, so an output that was left untouched shows
        // up.
        double version = -1;
        TPeltoType kind = otIGC;
        EXPECT_EQ(ParseVersionBlock(c.Block, version, kind), c.Result) << c.Name;
        EXPECT_DOUBLE_EQ(version, c.Version) << c.Name;
        EXPECT_EQ(kind, c.Kind) << c.Name;
    }
}

TEST(ReadFileVersionInfoTest, FilesWithoutAVersionResource) {
    test::TempFolder temp;
    // Opening a FIFO for reading normally blocks until somebody opens it for writing.
    const std::string fifo = temp.Path() + "/fifo.exe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string files[] = {
        temp.Path() + "/missing.exe",
        temp.WriteFile("empty.exe", ""),
        temp.WriteFile("text.exe", "MZ is not enough"),
        temp.Path(), // a folder
        fifo,        // nobody writes to it: must not wait
    };
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& file : files) {
        double version = -1;
        TPeltoType kind = otIGC;
        EXPECT_FALSE(ReadFileVersionInfo(file, version, kind)) << file;
        // On failure the outputs are reset and do not keep what the caller had in them.
        EXPECT_EQ(version, 0) << file;
        EXPECT_EQ(kind, otUnknown) << file;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

class ReadFileVersionInfoLogTest : public test::TempDataFolderTest {};

// A drive whose executable is refused must say why in the log.
TEST_F(ReadFileVersionInfoLogTest, SaysWhyAFileWasRefused) {
    EnableLog();
    const struct {
        std::string File;
        const char* Reason;
    } cases[] = {
        {FTemp.Path() + "/missing.exe", "cannot be opened"},
        {FTemp.WriteFile("text.exe", "MZ is not enough"), "no PE file header"},
        {std::string(PELTO_TEST_DATA_DIR) + "/pe/distlib-t64.exe",
         "no product version in the version resource"},
    };
    for (const auto& c : cases) {
        double version = -1;
        TPeltoType kind = otIGC;
        EXPECT_FALSE(ReadFileVersionInfo(c.File, version, kind)) << c.File;
        // The path is part of the text looked for, so a line logged for another file cannot
        // satisfy the case.
        EXPECT_NE(LogText().find("Version information of " + c.File + " refused: " + c.Reason),
                  std::string::npos)
            << LogText();
    }
}

} // namespace
} // namespace pelto
