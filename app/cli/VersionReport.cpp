/*
 * Reads the version block of one executable, prints its strings and what identification makes of
 * them, and turns the outcome into an exit code. A file that cannot be opened or has no usable
 * block gets a single line and 1.
 */
#include "app/cli/VersionReport.h"

#include "device/LocalFileSource.h"
#include "device/PeVersionResource.h"
#include "device/VersionInfo.h"
#include "foundation/PeltoTypes.h"
#include "foundation/VersionText.h"

#include <cstdio>
#include <vector>

namespace pelto {

int PrintVersionReport(const std::string& FileName) {
    TLocalFileSource source(FileName);
    if (!source.IsOpen()) {
        std::printf("%s: cannot be opened as a file\n", FileName.c_str());
        return 1;
    }
    std::vector<uint8_t> block;
    TVersionStrings strings;
    // The order matters: the second call reads the block that the first one fills, and runs only
    // when that succeeded.
    if (!ReadPeVersionBlock(source, TPeMachineCheck::AnyMachine, block) ||
        !QueryVersionStrings(block, strings)) {
        std::printf("%s: no usable version resource (no ProductVersion in the "
                    "\\StringFileInfo\\040904B0 block)\n",
                    FileName.c_str());
        return 1;
    }
    double version = 0;
    TPeltoType kind = otUnknown;
    // A failed identification does not end the report; the fields are still printed, and the
    // result decides the last line and the exit code.
    const bool identified = ParseVersionBlock(block, version, kind);
    std::printf("File:           %s\n", FileName.c_str());
    std::printf("ProductVersion: %s\n", strings.ProductVersion.c_str());
    std::printf("InternalName:   %s\n", strings.InternalName.c_str());
    std::printf("Kind:           %s\n", GetPeltoTypeCaption(kind).c_str());
    std::printf("Version:        %s\n", FormatVersion(version).c_str());
    std::printf("Identified as a Pelto executable: %s\n", identified ? "yes" : "no");
    return identified ? 0 : 1;
}

} // namespace pelto
