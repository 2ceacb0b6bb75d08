#include "tests/support/PeltoDrives.h"

#include "tests/support/platform/Environment.h"

#include <cstdlib>
#include <stdexcept>

namespace pelto::test {

std::string PlaceholderExecutablePath(TPeltoType Kind) {
    const std::string folder = std::string(PELTO_BINARY_DIR) + "/placeholder/";
    switch (Kind) {
    case otPara3:
        return folder + "mSoarixPARA.exe";
    case otIGC:
        return folder + "mSoarixIGC.exe";
    default:
        return folder + "mSoarix.exe";
    }
}

void PeltoDriveFolder::WriteMarker(bool LowerCase) const {
    WriteFile(LowerCase ? "pelto.nav" : "PELTO.NAV", "");
}

void PeltoDriveFolder::WriteExecutable(TPeltoType Kind, bool LowerCase) const {
    const std::string content = ReadFile(PlaceholderExecutablePath(Kind));
    // Stops the test here instead of letting it go on with an empty executable.
    if (content.empty())
        throw std::runtime_error("placeholder executable missing: " +
                                 PlaceholderExecutablePath(Kind));
    WriteFile(LowerCase ? "2577/msoarix.exe" : "2577/MSOARIX.EXE", content);
}

void PeltoDriveFolder::Install(TPeltoType Kind, bool LowerCase) const {
    WriteMarker(LowerCase);
    WriteExecutable(Kind, LowerCase);
}

// Expects the executable under its upper-case name, with a major version of 1.
void PeltoDriveFolder::SetMajorVersion(char Major) const {
    const std::string relative = "2577/MSOARIX.EXE";
    std::string exe = ReadFile(Path() + "/" + relative);
    std::string key;
    // Spells the key in UTF-16LE, a zero byte after each ASCII character.
    for (const char c : std::string("ProductVersion")) {
        key += c;
        key += '\0';
    }
    // The value "1, 0, 0, 1" in UTF-16 follows its key.
    const size_t at = exe.find(key);
    // A missing key passes npos on, so the one check below covers both failed searches.
    const size_t digit =
        at == std::string::npos ? at : exe.find(std::string("1\0", 2), at + key.size());
    if (digit == std::string::npos)
        throw std::runtime_error("no product version in " + relative);
    // Only the low byte of the character changes and the file keeps its length: with '3', "1, 0,
    // 0, 1" becomes "3, 0, 0, 1".
    exe[digit] = Major;
    WriteFile(relative, exe);
}

ScopedPeltoDrives::ScopedPeltoDrives(const std::string& Value) {
    if (const char* saved = std::getenv("PELTO_DRIVES")) {
        FHadValue = true;
        FSaved = saved;
    }
    SetVariable("PELTO_DRIVES", Value);
}

ScopedPeltoDrives::~ScopedPeltoDrives() {
    if (FHadValue)
        SetVariable("PELTO_DRIVES", FSaved);
    else
        UnsetVariable("PELTO_DRIVES");
}

} // namespace pelto::test
