#pragma once

#include "foundation/PeltoTypes.h"
#include "tests/support/TempDataFolder.h"

#include <string>

namespace pelto::test {

// The placeholder executable of a kind, as built by the build.
std::string PlaceholderExecutablePath(TPeltoType Kind);

// A temporary folder that plays a removable drive.
class PeltoDriveFolder : public TempFolder {
  public:
    void WriteMarker(bool LowerCase = false) const;
    // Copies the placeholder of Kind to 2577/MSOARIX.EXE.
    void WriteExecutable(TPeltoType Kind, bool LowerCase = false) const;
    // Marker and executable: a Pelto drive of that kind with version 1.0.
    void Install(TPeltoType Kind, bool LowerCase = false) const;
    // Makes the installed executable's product version Major.0 (a digit).
    void SetMajorVersion(char Major) const;
};

// Sets PELTO_DRIVES for the lifetime of the object.
class ScopedPeltoDrives {
  public:
    explicit ScopedPeltoDrives(const std::string& Value);
    ~ScopedPeltoDrives();
    ScopedPeltoDrives(const ScopedPeltoDrives&) = delete;
    ScopedPeltoDrives& operator=(const ScopedPeltoDrives&) = delete;

  private:
    std::string FSaved;
    bool FHadValue = false;
};

} // namespace pelto::test
