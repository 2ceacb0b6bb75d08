#pragma once

#include "foundation/PeltoInfo.h"
#include "tests/support/DispatcherThread.h"
#include "tests/support/OwnedUpdateInfo.h"
#include "tests/support/RapiEmulator.h"
#include "tests/support/TempDataFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace pelto::test {

// One device, a drive folder or the emulated device on ActiveSync as the test's parameter
// says, with one update record and a thread playing the user-interface thread. A test
// executable that uses it binds the emulator during static initialisation (UseRapiEmulator).
class BothConnectionsTest : public TempDataFolderTest,
                            public ::testing::WithParamInterface<TConnectionType> {
  protected:
    bool ActiveSync() const { return GetParam() == ctAS; }
    // The local folder that holds the device's storage.
    std::string Root() const { return ActiveSync() ? FDevice.Flash() : FDrive.Path(); }
    std::string OnDevice(const std::string& Relative) const { return Root() + "/" + Relative; }

    TempFolder FDrive;
    EmulatedDevice FDevice;
    DispatcherThread FUi;
    OwnedUpdateInfo FOwnedUpt;
    TPeltoUpdateInfo& FUpt = *FOwnedUpt.Info;
    TPeltoInfo FDev;
};

// "Drive" or "ActiveSync": the names of the two instances of a test.
std::string ConnectionName(const ::testing::TestParamInfo<TConnectionType>& Info);

} // namespace pelto::test
