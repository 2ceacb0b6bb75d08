/*
 * Reads and patches little-endian numbers in an executable held as a string, and walks PE32
 * headers down to the version resource. The 32-bit helpers build on the 16-bit ones, whose at()
 * calls throw past the end. LocatePeLayout follows one offset to the next, so its steps depend on
 * their order.
 */
#include "tests/support/PeLayout.h"

namespace pelto::test {

uint32_t Get16(const std::string& Data, size_t At) {
    // Without the cast to uint8_t a char of 0x80 or more would sign-extend into the upper bits.
    return static_cast<uint8_t>(Data.at(At)) | static_cast<uint8_t>(Data.at(At + 1)) << 8;
}

uint32_t Get32(const std::string& Data, size_t At) {
    return Get16(Data, At) | Get16(Data, At + 2) << 16;
}

void Put16(std::string& Data, size_t At, uint32_t Value) {
    Data.at(At) = static_cast<char>(Value & 0xFF);
    Data.at(At + 1) = static_cast<char>(Value >> 8 & 0xFF);
}

void Put32(std::string& Data, size_t At, uint32_t Value) {
    Put16(Data, At, Value & 0xFFFF);
    Put16(Data, At + 2, Value >> 16);
}

TPeLayout LocatePeLayout(const std::string& Exe) {
    TPeLayout l;
    l.Pe = Get32(Exe, 60);
    l.SectionCount = Get16(Exe, l.Pe + 6);
    const size_t optional = l.Pe + 24;
    l.ResourceDataDirectory = optional + 96 + size_t{2} * 8; // PE32
    l.SectionTable = optional + Get16(Exe, l.Pe + 20);
    for (size_t i = 0; i < l.SectionCount; ++i)
        if (Exe.compare(l.SectionTable + i * 40, 6, std::string(".rsrc\0", 6)) == 0)
            l.ResourceHeader = l.SectionTable + i * 40;
    l.Root = Get32(Exe, l.ResourceHeader + 20);
    l.ResourceAddress = Get32(Exe, l.ResourceHeader + 12);
    const size_t entries = Get16(Exe, l.Root + 12) + Get16(Exe, l.Root + 14);
    for (size_t i = 0; i < entries; ++i)
        if (Get32(Exe, l.Root + 16 + i * 8) == 16)
            l.TypeEntry = l.Root + 16 + i * 8;
    // The top bit only marks a subdirectory; the rest is an offset from Root.
    l.NameLevel = l.Root + (Get32(Exe, l.TypeEntry + 4) & 0x7FFFFFFF);
    l.LanguageLevel = l.Root + (Get32(Exe, l.NameLevel + 20) & 0x7FFFFFFF);
    l.DataEntry = l.Root + Get32(Exe, l.LanguageLevel + 20);
    // The data entry holds a virtual address: Root 0x400, ResourceAddress 0x3000 and entry 0x3058
    // give file offset 0x458.
    l.Block = l.Root + Get32(Exe, l.DataEntry) - l.ResourceAddress;
    l.BlockEnd = l.Block + Get16(Exe, l.Block);
    return l;
}

} // namespace pelto::test
