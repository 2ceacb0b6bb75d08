#pragma once

#include "tests/support/TempDataFolder.h"

#include <cstdint>
#include <string>

namespace pelto::test {

// The Remote API emulator built by tools/rapi-emulator.
std::string RapiEmulatorPath();

// Points PELTO_RAPI_LIBRARY at the emulator. The library is bound once per process, so a
// test executable calls this during static initialisation, before any LoadRapi.
bool UseRapiEmulator();

// Test hooks of the bound emulator: connection requests held by the calling thread, and
// device files open over all threads. -1 when the emulator is not loaded.
int EmulatorSessionDepth();
int EmulatorOpenFiles();
// Connection requests of SetConnectDelay completed so far, whether still open or withdrawn.
int EmulatorLateCompletions();

// Checks that this thread holds no session and that no device file is left open.
void ExpectEmulatorIdle();

// A device on ActiveSync for the length of a test: a temporary folder playing
// \ResidentFlash\. Every emulator switch is cleared again on destruction.
class EmulatedDevice {
  public:
    EmulatedDevice();
    ~EmulatedDevice();
    EmulatedDevice(const EmulatedDevice&) = delete;
    EmulatedDevice& operator=(const EmulatedDevice&) = delete;

    // The folder playing \ResidentFlash\.
    const std::string& Flash() const { return FFolder.Path(); }
    // Writes a file below the flash folder ('/' separated), creating parents.
    std::string WriteFile(const std::string& Relative, const std::string& Content) const;
    // Copies a local file to 2577/MSOARIX.EXE.
    void InstallExecutable(const std::string& LocalExecutable) const;

    void Unplug() const;
    // Plugs the device in again; connection requests that wait for a device come up.
    void PlugIn() const;
    void SetConnectDelay(int DelayMs) const;
    // "1" refuses at once, "late" accepts and then fails.
    void Refuse(const std::string& How) const;
    void ShortWriteAfter(int64_t Bytes) const;
    void FailReads(bool Fail) const;

  private:
    TempFolder FFolder;
};

// The placeholder executable of the given build name (mSoarix, mSoarixPARA, mSoarixIGC,
// mSoarixNamedType).
std::string PlaceholderBuild(const std::string& Name);

} // namespace pelto::test
