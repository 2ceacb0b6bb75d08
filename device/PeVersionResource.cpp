#include "device/PeVersionResource.h"

#include "foundation/ApplicationException.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace pelto {
namespace {

constexpr uint16_t MachineArmThumb = 0x01C2;
constexpr uint16_t MachineI386 = 0x014C;
constexpr uint16_t OptionalMagicPe32 = 0x10B;
constexpr uint16_t OptionalMagicPe32Plus = 0x20B;
constexpr uint32_t ResourceDirectoryIndex = 2;
constexpr uint32_t ResourceTypeVersion = 16;
constexpr uint32_t SubdirectoryFlag = 0x80000000u;
constexpr size_t SectionHeaderSize = 40;
constexpr size_t DirectoryHeaderSize = 16;
constexpr size_t DirectoryEntrySize = 8;
// A VS_VERSIONINFO block states its own length in 16 bits: nothing past that is needed,
// however large the resource claims to be.
constexpr uint32_t MaxBlockSize = 0xFFFF;

uint16_t Word(const uint8_t* Data) {
    return static_cast<uint16_t>(Data[0] | Data[1] << 8);
}

uint32_t DWord(const uint8_t* Data) {
    return static_cast<uint32_t>(Data[0]) | static_cast<uint32_t>(Data[1]) << 8 |
           static_cast<uint32_t>(Data[2]) << 16 | static_cast<uint32_t>(Data[3]) << 24;
}

struct TSection {
    uint8_t Name[8];
    uint32_t VirtualAddress;
    uint32_t VirtualSize;
    uint32_t RawSize;
    uint32_t RawPointer;
};

// A stretch of the file; whatever is read through it must lie inside it.
struct TRegion {
    uint64_t FileOffset = 0;
    uint32_t Size = 0;
};

bool ReadIn(IRandomAccessSource& Source, const TRegion& Region, uint64_t Offset, void* Buffer,
            size_t Length) {
    if (Offset > Region.Size || Length > Region.Size - Offset)
        return false;
    return Source.ReadAt(Region.FileOffset + Offset, Buffer, Length);
}

struct TFileHeader {
    uint16_t Machine = 0;
    uint16_t SectionCount = 0;
    uint16_t OptionalHeaderSize = 0;
    uint64_t OptionalHeaderOffset = 0;
};

bool ReadFileHeader(IRandomAccessSource& Source, TFileHeader& Header) {
    uint8_t dos[64];
    if (!Source.ReadAt(0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z')
        return false;
    const uint32_t peOffset = DWord(dos + 60);
    if (peOffset < sizeof dos)
        return false;
    uint8_t pe[24];
    if (!Source.ReadAt(peOffset, pe, sizeof pe) || pe[0] != 'P' || pe[1] != 'E')
        return false;
    Header.Machine = Word(pe + 4);
    Header.SectionCount = Word(pe + 6);
    Header.OptionalHeaderSize = Word(pe + 20);
    Header.OptionalHeaderOffset = uint64_t{peOffset} + sizeof pe;
    return true;
}

bool IsResourceSectionName(const TSection& Section) {
    return std::memcmp(Section.Name, ".rsrc", 5) == 0;
}

// Reads the section table in order. With StopAtResources the walk ends at the first
// ".rsrc" section, as the in-place reader does; false when that section is not reached.
bool ReadSections(IRandomAccessSource& Source, const TFileHeader& Header, bool StopAtResources,
                  std::vector<TSection>& Sections) {
    const uint64_t tableOffset = Header.OptionalHeaderOffset + Header.OptionalHeaderSize;
    for (uint32_t i = 0; i < Header.SectionCount; ++i) {
        uint8_t raw[SectionHeaderSize];
        if (!Source.ReadAt(tableOffset + uint64_t{i} * SectionHeaderSize, raw, sizeof raw))
            return false;
        TSection section{};
        std::memcpy(section.Name, raw, sizeof section.Name);
        section.VirtualSize = DWord(raw + 8);
        section.VirtualAddress = DWord(raw + 12);
        section.RawSize = DWord(raw + 16);
        section.RawPointer = DWord(raw + 20);
        Sections.push_back(section);
        if (StopAtResources && IsResourceSectionName(section))
            return true;
    }
    return !StopAtResources;
}

// The file bytes from an image address to the end of the raw data of the section that
// holds it.
std::optional<TRegion> MapAddress(const std::vector<TSection>& Sections, uint32_t Address) {
    for (const TSection& section : Sections) {
        if (Address < section.VirtualAddress)
            continue;
        const uint32_t offset = Address - section.VirtualAddress;
        if (offset < section.RawSize)
            return TRegion{uint64_t{section.RawPointer} + offset, section.RawSize - offset};
    }
    return std::nullopt;
}

// The resource directory as the optional header's data directory names it.
std::optional<TRegion> ResourceRootFromDataDirectory(IRandomAccessSource& Source,
                                                     const TFileHeader& Header,
                                                     const std::vector<TSection>& Sections) {
    const TRegion optional{Header.OptionalHeaderOffset, Header.OptionalHeaderSize};
    uint8_t magic[2];
    if (!ReadIn(Source, optional, 0, magic, sizeof magic))
        return std::nullopt;
    uint32_t countOffset = 0;
    if (Word(magic) == OptionalMagicPe32)
        countOffset = 92;
    else if (Word(magic) == OptionalMagicPe32Plus)
        countOffset = 108;
    else
        return std::nullopt;
    uint8_t count[4];
    uint8_t directory[8];
    if (!ReadIn(Source, optional, countOffset, count, sizeof count) ||
        DWord(count) <= ResourceDirectoryIndex ||
        !ReadIn(Source, optional, countOffset + 4 + ResourceDirectoryIndex * 8, directory,
                sizeof directory))
        return std::nullopt;
    const uint32_t address = DWord(directory);
    if (address == 0)
        return std::nullopt;
    return MapAddress(Sections, address);
}

std::optional<TRegion> ResourceRootBySectionName(const std::vector<TSection>& Sections) {
    for (const TSection& section : Sections)
        if (IsResourceSectionName(section))
            return TRegion{section.RawPointer, section.RawSize};
    return std::nullopt;
}

struct TDirectoryEntry {
    uint32_t Name;
    uint32_t Offset;
};

// The entries of the resource directory at Offset within Root: all of them, or only the
// first. False for an empty directory or one that does not fit.
bool ReadDirectory(IRandomAccessSource& Source, const TRegion& Root, uint32_t Offset,
                   bool FirstOnly, std::vector<TDirectoryEntry>& Entries) {
    uint8_t header[DirectoryHeaderSize];
    if (!ReadIn(Source, Root, Offset, header, sizeof header))
        return false;
    const size_t count = size_t{Word(header + 12)} + Word(header + 14);
    if (count == 0)
        return false;
    const size_t wanted = FirstOnly ? 1 : count;
    const uint64_t entriesOffset = uint64_t{Offset} + DirectoryHeaderSize;
    if (entriesOffset + wanted * DirectoryEntrySize > Root.Size)
        return false;
    std::vector<uint8_t> raw(wanted * DirectoryEntrySize);
    if (!ReadIn(Source, Root, entriesOffset, raw.data(), raw.size()))
        return false;
    Entries.clear();
    for (size_t i = 0; i < wanted; ++i)
        Entries.push_back(
            {DWord(&raw[i * DirectoryEntrySize]), DWord(&raw[i * DirectoryEntrySize + 4])});
    return true;
}

// Follows type 16, its first name and that name's first language to the data entry: a
// fixed three levels, so a directory that points back at itself cannot loop.
bool FindVersionDataEntry(IRandomAccessSource& Source, const TRegion& Root, uint32_t& Address,
                          uint32_t& Size) {
    std::vector<TDirectoryEntry> entries;
    if (!ReadDirectory(Source, Root, 0, false, entries))
        return false;
    const auto type = std::find_if(entries.begin(), entries.end(), [](const TDirectoryEntry& e) {
        return e.Name == ResourceTypeVersion;
    });
    if (type == entries.end())
        return false;
    const uint32_t nameLevel = type->Offset & ~SubdirectoryFlag;
    if (!ReadDirectory(Source, Root, nameLevel, true, entries))
        return false;
    const uint32_t languageLevel = entries.front().Offset & ~SubdirectoryFlag;
    if (!ReadDirectory(Source, Root, languageLevel, true, entries))
        return false;
    const uint32_t dataEntry = entries.front().Offset;
    uint8_t raw[16];
    if ((dataEntry & SubdirectoryFlag) != 0 || !ReadIn(Source, Root, dataEntry, raw, sizeof raw))
        return false;
    Address = DWord(raw);
    Size = DWord(raw + 4);
    return true;
}

bool ReadVersionBlock(IRandomAccessSource& Source, TPeMachineCheck Check,
                      std::vector<uint8_t>& Block, std::string& Reason) {
    const auto refuse = [&Reason](const char* Why) {
        Reason = Why;
        return false;
    };
    TFileHeader header;
    if (!ReadFileHeader(Source, header))
        return refuse("no PE file header");
    const bool deviceOnly = Check == TPeMachineCheck::DeviceOnly;
    if (deviceOnly && header.Machine != MachineArmThumb && header.Machine != MachineI386)
        return refuse("built for a machine no Pelto has");

    // In place on a device only the ".rsrc" section is known and all addresses are taken
    // relative to it; a local file is read as the system reads it, through the optional
    // header's data directory and the whole section table.
    std::vector<TSection> sections;
    if (!ReadSections(Source, header, deviceOnly, sections))
        return refuse("unreadable section table");
    if (deviceOnly)
        sections.erase(sections.begin(), sections.end() - 1);
    std::optional<TRegion> root;
    if (!deviceOnly)
        root = ResourceRootFromDataDirectory(Source, header, sections);
    if (!root)
        root = ResourceRootBySectionName(sections);
    if (!root)
        return refuse("no resource section");

    uint32_t address = 0;
    uint32_t size = 0;
    if (!FindVersionDataEntry(Source, *root, address, size) || size == 0)
        return refuse("no version resource");
    const std::optional<TRegion> data = MapAddress(sections, address);
    if (!data)
        return refuse("version resource outside the sections");
    Block.resize(std::min({size, data->Size, MaxBlockSize}));
    if (!Source.ReadAt(data->FileOffset, Block.data(), Block.size()))
        return refuse("version resource cannot be read");
    return true;
}

} // namespace

bool ReadPeVersionBlock(IRandomAccessSource& Source, TPeMachineCheck Check,
                        std::vector<uint8_t>& Block, std::string* Reason) {
    Block.clear();
    std::string reason;
    try {
        if (ReadVersionBlock(Source, Check, Block, reason))
            return true;
    } catch (...) {
        // A source may throw (a broken connection); that is a failed read like any other.
        reason = ExceptionMessage(std::current_exception());
    }
    if (Reason)
        *Reason = reason.empty() ? std::string("unreadable") : reason;
    Block.clear();
    return false;
}

} // namespace pelto
