/*
 * Fixes the rules on which updates a device has and what each state allows, then starts an update
 * on a real connection thread. The rules are tested as tables without threads. The start tests run
 * StartUpdate through FUi.RunAndWait, on the thread that also receives the update thread's
 * reports, so a state read in the same hand-over cannot have been changed by a report in between.
 */
#include "update/engine/UpdateRules.h"

#include "device/ComponentUSB.h"
#include "tests/support/WaitUntil.h"
#include "tests/update/DeviceUpdateTest.h"
#include "update/engine/ConnectThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace pelto {
namespace {

// Among the device updates the Pelto 3 lacks utFlarm alone. The types utRepair and utAppVersion
// give false for the kinds tried here.
TEST(UpdateRulesTest, EveryKindButPelto3HasEveryDeviceUpdate) {
    struct Case {
        TPeltoType Kind;
        TUpdateType Update;
        bool Has;
    };
    const Case cases[] = {
        {otRegular, utVersion, true},   {otRegular, utAirspace, true},
        {otRegular, utFlarm, true},     {otRegular, utMaps, true},
        {otPara3, utVersion, true},     {otPara3, utAirspace, true},
        {otPara3, utFlarm, false},      {otPara3, utMaps, true},
        {otIGC, utFlarm, true},         {otUnknown, utFlarm, true},
        {otRegular, utRepair, false},   {otRegular, utAppVersion, false},
        {otPara3, utAppVersion, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasUpdate(c.Kind, c.Update), c.Has)
            << GetPeltoTypeCaption(c.Kind) << " / " << static_cast<int>(c.Update);
}

TEST(UpdateRulesTest, StatesOfOneUpdate) {
    // Per state: pending, transferring, busy (maps / software), startable by the user
    // (maps / software), startable unattended (maps / software).
    struct Case {
        TUpdateState State;
        // Maps and software differ in three states. With usNone maps are busy and software is not;
        // usReady starts software but not maps; usAvailable lets a user start both, but unattended
        // it starts maps and not software. Airspace and FLARM follow the maps columns.
        bool Pending, Transferring, BusyMaps, BusySoftware, StartMaps, StartSoftware,
            UnattendedMaps, UnattendedSoftware;
    };
    const Case cases[] = {
        {usNone, false, false, true, false, false, false, false, false},
        {usUpToDate, false, false, false, false, false, false, false, false},
        {usUpdating, false, true, true, true, false, false, false, false},
        {usReady, true, false, false, false, false, true, false, true},
        {usDownloading, true, true, true, true, false, false, false, false},
        {usAvailable, true, false, false, false, true, true, true, false},
        {usRebootNeeded, false, false, false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.State));
        EXPECT_EQ(IsPending(c.State), c.Pending);
        EXPECT_EQ(IsTransferring(c.State), c.Transferring);
        EXPECT_EQ(IsBusy(utMaps, c.State), c.BusyMaps);
        EXPECT_EQ(IsBusy(utAirspace, c.State), c.BusyMaps);
        EXPECT_EQ(IsBusy(utVersion, c.State), c.BusySoftware);
        EXPECT_EQ(CanStart(utMaps, c.State), c.StartMaps);
        EXPECT_EQ(CanStart(utAirspace, c.State), c.StartMaps);
        EXPECT_EQ(CanStart(utVersion, c.State), c.StartSoftware);
        EXPECT_EQ(CanStartUnattended(utMaps, c.State), c.UnattendedMaps);
        EXPECT_EQ(CanStartUnattended(utFlarm, c.State), c.UnattendedMaps);
        EXPECT_EQ(CanStartUnattended(utVersion, c.State), c.UnattendedSoftware);
    }
}

class StartUpdateTest : public test::DeviceUpdateTest {
  protected:
    // The state says available but no record is attached, so a test can show that the state alone
    // starts nothing.
    void SetUp() override {
        DeviceUpdateTest::SetUp();
        FDev->UpdProgress[utAirspace].State = usAvailable;
    }
};

TEST_F(StartUpdateTest, WithoutARecordNothingStarts) {
    // Set to the opposite of the expected result, so the test cannot pass unless StartUpdate
    // really returned false.
    bool started = true;
    FUi.RunAndWait([&] { started = StartUpdate(*FConn, FDev, utAirspace, nullptr); });
    EXPECT_FALSE(started);
    // A refused start leaves the state as it was, and the update can still be offered.
    EXPECT_EQ(FDev->UpdProgress[utAirspace].State, usAvailable);
}

TEST_F(StartUpdateTest, StartedUpdateBeginsWithoutProgressAndEndsThroughTheThread) {
    // An airspace update with no file to fetch: it runs to its end without a server.
    auto record = std::make_shared<TPeltoUpdateInfo>();
    record->UpdateType = utAirspace;
    FDev->AttachUpdate(utAirspace, record);
    // 0 means still running, 1 success, 2 failure. It is atomic because the callback sets it on
    // another thread than the one that polls it below.
    std::atomic<int> finished{0};
    TUpdateState atStart = usAvailable;
    FUi.RunAndWait([&] {
        ASSERT_TRUE(StartUpdate(*FConn, FDev, utAirspace,
                                [&](TObject*, bool Success) { finished = Success ? 1 : 2; }));
        // The thread's reports are handed over to this thread, so none came in between.
        atStart = FDev->UpdProgress[utAirspace].State;
    });
    EXPECT_EQ(atStart, usNone);
    // The wait is on the test's thread, which leaves the FUi thread free to take the reports that
    // end the update.
    ASSERT_TRUE(test::WaitUntil([&] { return finished != 0; }));
    EXPECT_EQ(finished, 1);
    FUi.RunAndWait([&] { EXPECT_EQ(FDev->UpdProgress[utAirspace].State, usUpToDate); });
}

} // namespace
} // namespace pelto
