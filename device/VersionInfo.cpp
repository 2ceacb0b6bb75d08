/*
 * Identifies a Pelto executable from its version resource. ReadFileVersionInfo fetches the block
 * from a local file and hands it to ParseVersionBlock, which has QueryVersionStrings walk the node
 * tree and then turns the two strings found into a number and a kind. The walk goes from the root
 * through StringFileInfo to the string table, and ReadNode checks each node against the end of its
 * parent before anything in it is used. Malformed data and exceptions end as a refusal with a
 * reason, which ReadFileVersionInfo logs.
 */
#include "device/VersionInfo.h"

#include "device/LocalFileSource.h"
#include "device/PeVersionResource.h"
#include "foundation/ApplicationException.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "foundation/PrintableText.h"
#include "foundation/Utf8.h"

#include <charconv>
#include <cmath>

namespace pelto {
namespace {

constexpr char16_t StringTableKey[] = u"040904B0";
constexpr uint16_t TextValueType = 1;
// Three 16-bit words before the key, and so the least length a node may state.
constexpr size_t NodeHeaderSize = 6;

// One node of the VS_VERSIONINFO tree: wLength, wValueLength, wType, szKey, padding to a
// DWORD boundary, the value, padding, the children. Offsets are from the block's start.
struct TNode {
    // One past the node's last byte; ReadNode keeps ValueStart and ChildrenStart at or below it.
    size_t End = 0;
    std::u16string Key;
    size_t ValueStart = 0;
    uint16_t ValueLength = 0;
    size_t ChildrenStart = 0;
};

// Reads the low byte first: bytes 34 12 (hex) give 0x1234. The caller must have made sure that
// Offset + 1 lies inside Block.
uint16_t WordAt(const std::vector<uint8_t>& Block, size_t Offset) {
    return static_cast<uint16_t>(Block[Offset] | Block[Offset + 1] << 8);
}

// Rounds up to a multiple of four: 38 gives 40, and 40 stays 40.
size_t AlignToDWord(size_t Offset) {
    return (Offset + 3) & ~size_t{3};
}

// The node at Offset, which must end by Limit.
bool ReadNode(const std::vector<uint8_t>& Block, size_t Offset, size_t Limit, TNode& Node) {
    if (Offset > Limit || Limit - Offset < NodeHeaderSize)
        return false;
    const size_t length = WordAt(Block, Offset);
    // The lower bound keeps the subtraction from Node.End below from wrapping around; the upper
    // one keeps a child inside its parent.
    if (length < NodeHeaderSize || length > Limit - Offset)
        return false;
    Node.End = Offset + length;
    Node.ValueLength = WordAt(Block, Offset + 2);
    const uint16_t type = WordAt(Block, Offset + 4);
    Node.Key.clear();
    size_t position = Offset + NodeHeaderSize;
    for (;;) {
        if (Node.End - position < 2)
            return false; // key without its terminating zero
        const char16_t c = WordAt(Block, position);
        position += 2;
        if (c == 0)
            break;
        Node.Key += c;
    }
    // For "StringFileInfo" at offset 0 the header takes 6 bytes and the key 30 with its zero, so
    // the value starts at 36. The clamp matters for a node that ends right after its key, where
    // rounding up could pass End.
    Node.ValueStart = std::min(AlignToDWord(position), Node.End);
    // wValueLength counts 16-bit characters for text and bytes for binary values.
    const size_t valueBytes =
        type == TextValueType ? size_t{Node.ValueLength} * 2 : Node.ValueLength;
    // A stated length beyond the node is cut to what the node holds, so ChildrenStart cannot leave
    // it.
    const size_t valueEnd = Node.ValueStart + std::min(valueBytes, Node.End - Node.ValueStart);
    Node.ChildrenStart = std::min(AlignToDWord(valueEnd), Node.End);
    return true;
}

// Keys are compared as the system's version query compares them: without regard to the
// case of ASCII letters, and never by the user's locale.
char16_t FoldAscii(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

bool SameKey(std::u16string_view A, std::u16string_view B) {
    return A.size() == B.size() &&
           std::equal(A.begin(), A.end(), B.begin(),
                      [](char16_t a, char16_t b) { return FoldAscii(a) == FoldAscii(b); });
}

// Looks at direct children only and takes the first match. A malformed child ends the search, even
// if a match would follow it. Child is overwritten by each node read, so it means something only
// when the result is true.
bool FindChild(const std::vector<uint8_t>& Block, const TNode& Parent, std::u16string_view Key,
               TNode& Child) {
    // Each node is at least six bytes long, so the walk always moves forward.
    for (size_t offset = Parent.ChildrenStart; offset < Parent.End;
         offset = AlignToDWord(Child.End)) {
        if (!ReadNode(Block, offset, Parent.End, Child))
            return false;
        if (SameKey(Child.Key, Key))
            return true;
    }
    return false;
}

// A string value ends at its first zero, or at the end of its node. Some resource
// compilers count wValueLength in bytes rather than characters, so it is not relied on
// beyond telling an empty value.
std::string StringValue(const std::vector<uint8_t>& Block, const TNode& Node) {
    std::u16string text;
    if (Node.ValueLength == 0)
        return {};
    // ValueStart never exceeds End, so the subtraction cannot wrap; an odd last byte is ignored.
    for (size_t position = Node.ValueStart; Node.End - position >= 2; position += 2) {
        const char16_t c = WordAt(Block, position);
        if (c == 0)
            break;
        text += c;
    }
    return Utf16ToUtf8(text);
}

// The casts keep bytes from 0x80 up from being sign-extended on their way to char16_t; such bytes
// must match exactly.
bool EqualsNoCase(std::string_view A, std::string_view B) {
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char a, char b) {
               return FoldAscii(static_cast<unsigned char>(a)) ==
                      FoldAscii(static_cast<unsigned char>(b));
           });
}

} // namespace

bool QueryVersionStrings(const std::vector<uint8_t>& Block, TVersionStrings& Strings) {
    Strings = {};
    TNode root;
    TNode fileInfo;
    TNode table;
    if (!ReadNode(Block, 0, Block.size(), root) ||
        !FindChild(Block, root, u"StringFileInfo", fileInfo) ||
        !FindChild(Block, fileInfo, StringTableKey, table))
        return false;
    // Serves both lookups, since each search starts again at the table's first child and the order
    // of the two strings does not matter.
    TNode value;
    if (FindChild(Block, table, u"ProductVersion", value)) {
        Strings.HasProductVersion = true;
        Strings.ProductVersion = StringValue(Block, value);
    }
    // A missing name is no failure here: it stays empty, and ParseVersionBlock then finds no kind
    // for it.
    if (FindChild(Block, table, u"InternalName", value))
        Strings.InternalName = StringValue(Block, value);
    return Strings.HasProductVersion;
}

bool ParseVersionBlock(const std::vector<uint8_t>& Block, double& Version, TPeltoType& Kind,
                       std::string* Reason) {
    Version = 0;
    Kind = otUnknown;
    const auto refuse = [Reason](const std::string& Why) {
        if (Reason)
            *Reason = Why;
        return false;
    };
    TVersionStrings strings;
    // Converting the strings or running out of memory may throw; the caller sees an ordinary
    // refusal instead.
    try {
        if (!QueryVersionStrings(Block, strings))
            return refuse("no product version in the version resource");
    } catch (...) {
        return refuse(ExceptionMessage(std::current_exception()));
    }
    // Both results are set before either is judged, so a block with a good version and an unknown
    // name still reports its version. When both are bad, the reason speaks of the version.
    Version = VersionTextToNumber(strings.ProductVersion);
    Kind = KindFromInternalName(strings.InternalName);
    if (Version <= 0)
        return refuse("product version \"" + PrintableText(strings.ProductVersion) +
                      "\" is no version number");
    if (Kind == otUnknown)
        return refuse("internal name \"" + PrintableText(strings.InternalName) +
                      "\" names no Pelto");
    return true;
}

bool ReadFileVersionInfo(const std::string& FileName, double& Version, TPeltoType& Kind) {
    Version = 0;
    Kind = otUnknown;
    std::vector<uint8_t> block;
    std::string reason;
    bool result = false;
    // If anything throws, result is still false and the exception's message becomes the logged
    // reason.
    try {
        TLocalFileSource source(FileName);
        if (!source.IsOpen())
            reason = "cannot be opened";
        else if (ReadPeVersionBlock(source, TPeMachineCheck::AnyMachine, block, &reason))
            result = ParseVersionBlock(block, Version, Kind, &reason);
    } catch (...) {
        reason = ExceptionMessage(std::current_exception());
    }
    if (!result)
        WriteLog(Format("Version information of %s refused: %s", FileName, reason));
    return result;
}

// Commas become points and blanks go, then only the part before the second point is parsed: "5,
// 12, 0, 1380" becomes "5.12.0.1380", is cut to "5.12" and gives 5.12.
double VersionTextToNumber(std::string_view Text) {
    std::string text;
    for (const char c : Text) {
        if (c == ',')
            text += '.';
        else if (c != ' ')
            text += c;
    }
    const size_t first = text.find('.');
    if (first == std::string::npos)
        return 0;
    const size_t second = text.find('.', first + 1);
    if (second == std::string::npos)
        return 0;
    text.resize(second);
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The whole remaining text must be a number, so "5.12b.0" gives 0. from_chars ignores the
    // locale, so the point is the decimal sign on every system.
    if (error != std::errc() || stop != end || !std::isfinite(value))
        return 0;
    return value;
}

// The whole name must match, so "mSoarix PARA" is not taken for "mSoarix"; a longer or unlisted
// name gives otUnknown, which ParseVersionBlock refuses.
TPeltoType KindFromInternalName(std::string_view InternalName) {
    if (EqualsNoCase(InternalName, "mSoarix"))
        return otRegular;
    if (EqualsNoCase(InternalName, "mSoarix PARA"))
        return otPara3;
    if (EqualsNoCase(InternalName, "mSoarix IGC"))
        return otIGC;
    return otUnknown;
}

} // namespace pelto
