#pragma once

#include "foundation/PeltoInfo.h"
#include "tests/support/DispatcherThread.h"
#include "tests/support/PeltoDrives.h"
#include "tests/support/TempDataFolder.h"
#include "update/engine/ConnectThread.h"

#include <memory>

namespace pelto::test {

// A connection thread that is not started, made and freed on a real thread playing the
// user-interface thread, and a regular Pelto on a device folder: for tests that start
// updates of that device through it.
class DeviceUpdateTest : public TempDataFolderTest {
  protected:
    void SetUp() override {
        TempDataFolderTest::SetUp();
        FUi.RunAndWait([this] { FConn = std::make_unique<TConnectThread>(600000, false); });
        FDrive.Install(otRegular);
        FDev->DriveLetter = FDrive.Path();
        FDev->SoftwareType = otRegular;
    }
    void TearDown() override {
        FUi.RunAndWait([this] { FConn.reset(); });
        TempDataFolderTest::TearDown();
    }

    DispatcherThread FUi;
    std::unique_ptr<TConnectThread> FConn;
    PeltoDriveFolder FDrive;
    std::shared_ptr<TPeltoInfo> FDev = std::make_shared<TPeltoInfo>();
};

} // namespace pelto::test
