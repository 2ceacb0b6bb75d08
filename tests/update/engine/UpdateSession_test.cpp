/*
 * Tests how a session judges a device and how it follows an update to its end. The verdict cases
 * need no threads: Device turns a table row into a session device, and Verdict and CheckDone are
 * compared with the row. The run tests copy a software installer with a real connection thread.
 * The session is used there on the FUi thread alone, where the end callback stores its result in
 * FEnd, and WaitForEnd polls for it from the test's thread.
 */
#include "update/engine/UpdateSession.h"

#include "tests/support/WaitUntil.h"
#include "tests/update/DeviceUpdateTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace pelto {
namespace {

// One kind of a device as a pass and a front end left it; the kinds not named are up to
// date, checked, without a record, and neither started nor running.
struct KindSetup {
    TUpdateType Kind;
    TUpdateState State;
    // The cases below fill these fields by position, so their order matters: {utAirspace,
    // usAvailable, true, false, true} is a kind with a record, no failed check, and started. With
    // Record false the state is set but no record is attached.
    bool Record = true;
    bool CheckFailed = false;
    bool Started = false;
    bool Running = false;
};

struct VerdictCase {
    // Becomes part of the gtest test name, so it must be unique in the suite and hold letters and
    // digits.
    const char* Name;
    TPeltoType Type;
    std::vector<KindSetup> Kinds;
    bool Pending;
    bool CouldNotCheck;
    bool Done;
    // The passes the connection thread has completed (the device came in pass 1).
    uint64_t CompletedPasses = 2;
};

// gtest finds this overload through the argument's namespace and prints the case's name in place
// of its raw bytes.
void PrintTo(const VerdictCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

TSessionDevice Device(const VerdictCase& Case) {
    TSessionDevice device;
    device.Dev = std::make_shared<TPeltoInfo>();
    device.Dev->SoftwareType = Case.Type;
    // With one completed pass such a device is not yet done; with two, the default of the cases,
    // it can be.
    device.ReportedInPass = 1;
    for (const KindSetup& setup : Case.Kinds) {
        if (setup.Record) {
            auto record = std::make_shared<TPeltoUpdateInfo>();
            record->UpdateType = setup.Kind;
            device.Dev->AttachUpdate(setup.Kind, record);
        }
        device.Dev->UpdProgress[setup.Kind].State = setup.State;
        device.Dev->Unchecked[setup.Kind] = setup.CheckFailed;
        device.Started[setup.Kind] = setup.Started;
        device.Running[setup.Kind] = setup.Running;
    }
    return device;
}

class UpdateSessionVerdictTest : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(UpdateSessionVerdictTest, OneRuleForPendingCouldNotCheckAndDone) {
    const VerdictCase& c = GetParam();
    // A copy that can be changed, since CheckDone sets Done on the device it is given.
    TSessionDevice device = Device(c);
    // Verdict sees the device record but not the session's Started and Running flags; those count
    // in CheckDone. An offered airspace update is pending whether started or not, but the device
    // is done only after the start.
    const TSessionVerdict verdict = TUpdateSession::Verdict(*device.Dev);
    EXPECT_EQ(verdict.Pending, c.Pending);
    EXPECT_EQ(verdict.CouldNotCheck, c.CouldNotCheck);
    EXPECT_EQ(TUpdateSession::CheckDone(device, c.CompletedPasses), c.Done);
    EXPECT_EQ(device.Done, c.Done);
    // Told once: a device found done is not announced again.
    if (c.Done) {
        EXPECT_FALSE(TUpdateSession::CheckDone(device, c.CompletedPasses + 1));
    }
}

// Neighbouring rows differ in few inputs, so a failing name points at the rule. An airspace offer
// holds the device open until it was started and has ended. Software at usAvailable does not hold
// it open, but usDownloading and usReady do. A running update keeps the device open even at
// usNone, and usUpdating does so without the Running flag. A failed check is told as CouldNotCheck
// and does not keep the device from being done.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateSessionVerdictTest,
    ::testing::Values(
        VerdictCase{"EverythingUpToDate", otRegular, {}, false, false, true},
        VerdictCase{"ReportedInThePassStillRunning", otRegular, {}, false, false, false, 1},
        VerdictCase{
            "OfferedAndNotStarted", otRegular, {{utAirspace, usAvailable}}, true, false, false},
        VerdictCase{"OfferedStartedAndFailed",
                    otRegular,
                    {{utAirspace, usAvailable, true, false, true}},
                    true,
                    false,
                    true},
        VerdictCase{"StartedAndRunning",
                    otRegular,
                    {{utMaps, usNone, true, false, true, true}},
                    false,
                    false,
                    false},
        VerdictCase{"CopyUnderWay",
                    otRegular,
                    {{utMaps, usUpdating, true, false, true}},
                    false,
                    false,
                    false},
        // The installer is fetched by the connection thread, not by an unattended start.
        VerdictCase{"SoftwareOfferedWithoutItsInstaller",
                    otRegular,
                    {{utVersion, usAvailable}},
                    true,
                    false,
                    true},
        VerdictCase{"SoftwareInstallerBeingFetched",
                    otRegular,
                    {{utVersion, usDownloading}},
                    true,
                    false,
                    false},
        VerdictCase{"SoftwareInstallerHereNotStarted",
                    otRegular,
                    {{utVersion, usReady}},
                    true,
                    false,
                    false},
        VerdictCase{
            "CheckFailed", otRegular, {{utMaps, usUpToDate, false, true}}, false, true, true},
        VerdictCase{"CheckFailedBeforeAnythingWasKnown",
                    otIGC,
                    {{utVersion, usNone, false, true}},
                    false,
                    true,
                    true},
        // An offer is a verdict of its own, whatever a later check said.
        VerdictCase{"CheckFailedButUpdateOffered",
                    otRegular,
                    {{utAirspace, usAvailable, true, true, true}},
                    true,
                    false,
                    true},
        // The Pelto 3 carries no FLARM radar: nothing of FlarmNet counts for it.
        VerdictCase{
            "FlarmNetOnAPelto3", otPara3, {{utFlarm, usAvailable, true, true}}, false, false, true},
        VerdictCase{"FlarmNetUncheckedOnAPelto3",
                    otPara3,
                    {{utFlarm, usUpToDate, false, true}},
                    false,
                    false,
                    true},
        VerdictCase{"FlarmNetCheckFailedOnARegular",
                    otRegular,
                    {{utFlarm, usUpToDate, false, true}},
                    false,
                    true,
                    true},
        VerdictCase{"OfferedStateWithoutARecord",
                    otRegular,
                    {{utAirspace, usAvailable, false}},
                    false,
                    false,
                    true}),
    [](const ::testing::TestParamInfo<VerdictCase>& Info) { return std::string(Info.param.Name); });

// Adding a device again returns null and changes nothing: the entry keeps pass 4 from the first
// call, not 5 from the second.
TEST(UpdateSessionTest, HoldsEachDeviceOnceInTheOrderReported) {
    TUpdateSession session;
    const auto first = std::make_shared<TPeltoInfo>();
    const auto second = std::make_shared<TPeltoInfo>();
    ASSERT_NE(session.Add(first, 4), nullptr);
    EXPECT_EQ(session.Add(first, 5), nullptr);
    ASSERT_NE(session.Add(second, 5), nullptr);
    ASSERT_EQ(session.Devices().size(), 2u);
    EXPECT_EQ(session.Devices()[0].Dev, first);
    EXPECT_EQ(session.Devices()[0].ReportedInPass, 4u);
    EXPECT_EQ(session.Devices()[1].Dev, second);
    // Find returns the entry in the session's own list, not a copy, so a change made through it is
    // seen by the session.
    EXPECT_EQ(session.Find(second.get()), &session.Devices()[1]);

    session.Remove(first.get());
    EXPECT_EQ(session.Find(first.get()), nullptr);
    // The one reference left is the test's own pointer.
    EXPECT_EQ(first.use_count(), 1); // let go
    ASSERT_EQ(session.Devices().size(), 1u);
    EXPECT_EQ(session.Devices()[0].Dev, second);
}

// Updates started through the session on a real connection thread, with a real thread
// playing the user-interface thread: the software installer copied onto a device folder.
class UpdateSessionRunTest : public test::DeviceUpdateTest {
  protected:
    // The installer is this many letters 'i', so both the bytes reported at the end and the copied
    // file can be compared exactly.
    static constexpr size_t InstallerSize = 100000;

    void SetUp() override {
        DeviceUpdateTest::SetUp();
        auto record = std::make_shared<TPeltoUpdateInfo>();
        record->UpdateType = utVersion;
        record->SoftwareType = otRegular;
        record->UpdateFiles = {
            FLocal.WriteFile("UpdatePelto.exe", std::string(InstallerSize, 'i'))};
        FDev->AttachUpdate(utVersion, record);
        // The installer is already on this computer, so the update begins with the copy and needs
        // no server.
        FDev->UpdProgress[utVersion].State = usReady;
    }
    // Starts the software update, then runs After on the same hand-over.
    void Start(const std::function<void()>& After = {}) {
        // Add, Start and After share one hand-over. The end is told on this same thread, so it
        // cannot arrive before the lambda returns, and Running() is reliably 1 here however fast
        // the copy is.
        FUi.RunAndWait([&] {
            TSessionDevice* device = FSession.Add(FDev, 0);
            ASSERT_NE(device, nullptr);
            ASSERT_TRUE(FSession.Start(*FConn, *device, utVersion, [this](const TSessionEnd& End) {
                // End.Device is null when the session no longer holds the device. The shared
                // pointer is taken now because the session's entry may be gone when the test
                // looks.
                FEnd = End;
                FEndDevice = End.Device ? End.Device->Dev : nullptr;
            }));
            EXPECT_TRUE(device->Started[utVersion]);
            EXPECT_TRUE(device->Running[utVersion]);
            EXPECT_EQ(FSession.Running(), 1);
            if (After)
                After();
        });
    }
    // Reads FEnd on the FUi thread, where the callback writes it, so it needs no lock. Call it
    // from the test's thread, since it waits for FUi.
    bool WaitForEnd() {
        return test::WaitUntil([&] {
            bool ended = false;
            FUi.RunAndWait([&] { ended = FEnd.has_value(); });
            return ended;
        });
    }

    test::TempFolder FLocal;
    TUpdateSession FSession; // on FUi only
    std::optional<TSessionEnd> FEnd;
    std::shared_ptr<TPeltoInfo> FEndDevice;
};

TEST_F(UpdateSessionRunTest, AnEndedUpdateIsNotedOnItsDevice) {
    Start();
    ASSERT_TRUE(WaitForEnd());
    FUi.RunAndWait([&] {
        EXPECT_TRUE(FEnd->Success);
        EXPECT_EQ(FEnd->Kind, utVersion);
        EXPECT_EQ(FEnd->Bytes, static_cast<int64_t>(InstallerSize));
        EXPECT_EQ(FEndDevice, FDev);
        EXPECT_EQ(FSession.Running(), 0);
        const TSessionDevice* device = FSession.Find(FDev.get());
        ASSERT_NE(device, nullptr);
        EXPECT_FALSE(device->Running[utVersion]);
        // Started outlives the update while Running is cleared; the pair tells an ended update
        // from one never started.
        EXPECT_TRUE(device->Started[utVersion]);
        EXPECT_EQ(device->Updated, std::vector<TUpdateType>{utVersion});
        EXPECT_EQ(device->Bytes, static_cast<int64_t>(InstallerSize));
        EXPECT_FALSE(device->Failed);
        // The copied installer still has to be run by the device, and usRebootNeeded no longer
        // counts as pending.
        EXPECT_EQ(FDev->UpdProgress[utVersion].State, usRebootNeeded);
        EXPECT_FALSE(TUpdateSession::Verdict(*FDev).Pending);
    });
    EXPECT_EQ(test::ReadFile(FDrive.Path() + "/UpdatePelto.exe"), std::string(InstallerSize, 'i'));
}

TEST_F(UpdateSessionRunTest, TheEndOfAnUpdateOnADeviceGoneIsToldWithoutIt) {
    // Reported gone before the end can be handed over: the update thread still holds it.
    Start([&] { FSession.Remove(FDev.get()); });
    ASSERT_TRUE(WaitForEnd());
    FUi.RunAndWait([&] {
        EXPECT_EQ(FEnd->Device, nullptr);
        // With no device left to note the update on, no bytes are told, yet the count of running
        // updates still has to go back to 0.
        EXPECT_EQ(FEnd->Bytes, 0);
        EXPECT_EQ(FSession.Running(), 0);
        EXPECT_TRUE(FSession.Devices().empty());
    });
}

TEST_F(UpdateSessionRunTest, NothingStartsWithoutARecord) {
    FUi.RunAndWait([&] {
        TSessionDevice* device = FSession.Add(FDev, 0);
        ASSERT_NE(device, nullptr);
        // The fixture attached a record for utVersion alone, so utMaps has nothing to start. The
        // refusal must leave the flag and the running count untouched.
        EXPECT_FALSE(FSession.Start(*FConn, *device, utMaps, nullptr));
        EXPECT_FALSE(device->Running[utMaps]);
        EXPECT_EQ(FSession.Running(), 0);
    });
}

} // namespace
} // namespace pelto
