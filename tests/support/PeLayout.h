#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pelto::test {

// Little-endian fields of an executable held in a string; out of range throws.
uint32_t Get16(const std::string& Data, size_t At);
uint32_t Get32(const std::string& Data, size_t At);
void Put16(std::string& Data, size_t At, uint32_t Value);
void Put32(std::string& Data, size_t At, uint32_t Value);

// Where the structures of a well-formed test executable lie in the file. Worked out here
// independently of the reader, so that the damage a test does hits what it means to.
struct TPeLayout {
    size_t Pe = 0;
    size_t SectionCount = 0;
    size_t SectionTable = 0;
    size_t ResourceDataDirectory = 0;
    size_t ResourceHeader = 0; // the ".rsrc" section header
    size_t Root = 0;           // the resource directory
    uint32_t ResourceAddress = 0;
    size_t TypeEntry = 0; // type 16 in the root
    size_t NameLevel = 0;
    size_t LanguageLevel = 0;
    size_t DataEntry = 0;
    size_t Block = 0;
    size_t BlockEnd = 0;
};

// The layout of a PE32 executable with a version resource.
TPeLayout LocatePeLayout(const std::string& Exe);

} // namespace pelto::test
