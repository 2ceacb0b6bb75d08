#include "tests/support/PeltoDrives.h"

#include <cstdlib>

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
    if (content.empty())
        throw std::runtime_error("placeholder executable missing: " +
                                 PlaceholderExecutablePath(Kind));
    WriteFile(LowerCase ? "2577/msoarix.exe" : "2577/MSOARIX.EXE", content);
}

void PeltoDriveFolder::Install(TPeltoType Kind, bool LowerCase) const {
    WriteMarker(LowerCase);
    WriteExecutable(Kind, LowerCase);
}

ScopedPeltoDrives::ScopedPeltoDrives(const std::string& Value) {
    if (const char* saved = std::getenv("PELTO_DRIVES")) {
        FHadValue = true;
        FSaved = saved;
    }
    ::setenv("PELTO_DRIVES", Value.c_str(), 1);
}

ScopedPeltoDrives::~ScopedPeltoDrives() {
    if (FHadValue)
        ::setenv("PELTO_DRIVES", FSaved.c_str(), 1);
    else
        ::unsetenv("PELTO_DRIVES");
}

} // namespace pelto::test
