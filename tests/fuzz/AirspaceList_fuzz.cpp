// libFuzzer target: the fuzz input is an airspace catalogue. The one-pass filter must leave
// what comparing every entry with all earlier ones leaves, and no name that could leave
// its folder.
#include "tests/support/AirspaceFilterReference.h"
#include "update/catalogues/AirspaceList.h"
#include "update/catalogues/TextLines.h"
#include "update/download/ServerFileName.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string_view body(reinterpret_cast<const char*>(Data), Size);
    for (const std::string& name : pelto::AirspaceListFromText(body))
        if (!pelto::IsSafeServerFileName(name))
            __builtin_trap();

    // The comparison costs time in the square of the length: short lists only (the unit
    // test compares thousands of them; the parse above takes every length).
    std::vector<std::string> lines = pelto::TextToLines(body);
    if (lines.size() > 256)
        return 0;
    std::vector<std::string> expected = lines;
    pelto::test::ReferenceFilterAirspaceList(expected);
    pelto::FilterAirspaceList(lines);
    if (lines != expected)
        __builtin_trap();
    return 0;
}
