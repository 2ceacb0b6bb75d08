/*
 * Runs the software, airspace, FLARM and map update checks against device records whose drives are
 * temporary folders. A test makes a device with NewDevice, calls a check with the published
 * versions or files and an update list, and then looks at the return value, the record and state
 * left on the device, and in places the log. The return value says whether the check could decide,
 * not whether an update was found. Records are shared between the list and the devices, so
 * clearing the list with EndPass leaves alive those a device still holds. The map tests add a
 * local server, since a map's completeness is tested against the online copy.
 */
#include "device/DeviceContent.h"
#include "foundation/FileUtils.h"
#include "net/http/HttpClient.h"
#include "tests/support/LogMessages.h"
#include "tests/support/RapiEmulator.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/VendorServer.h"
#include "update/catalogues/MapCatalogue.h"
#include "update/download/ServerAccess.h"
#include "update/engine/UpdateChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace pelto {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// The call is made for its side effect while the program's namespace-scope objects are
// initialised, before a test of this file runs; the value itself is not read here.
const bool GEmulator = test::UseRapiEmulator();

// gtest builds a new fixture for each test, so drive folder, records and devices do not carry over
// from one test to the next.
class UpdateChecksTest : public test::TempDataFolderTest {
  protected:
    void SetUp() override {
        TempDataFolderTest::SetUp();
        EnableLog();
    }
    void TearDown() override {
        // The list lets go first. The devices are then the last holders, and clearing them frees
        // the records while the base fixture is still set up.
        EndPass(FUpdates);
        FDevices.clear(); // frees the records they held
        TempDataFolderTest::TearDown();
    }

    // As the connection thread at the end of a pass: the records no device holds go.
    static void EndPass(TUpdateList& Updates) { Updates.clear(); }

    // The device lives on the heap, so the returned reference stays valid when FDevices grows and
    // moves its pointers. It ends when the device's entry is erased or popped.
    TPeltoInfo& NewDevice(TPeltoType Kind, double Version, const std::string& Drive) {
        auto dev = std::make_unique<TPeltoInfo>();
        dev->SoftwareType = Kind;
        dev->SoftwareVersion = Version;
        dev->DriveLetter = Drive;
        FDevices.push_back(std::move(dev));
        return *FDevices.back();
    }

    std::vector<std::string> Messages() const { return test::LogMessages(LogText()); }
    // Counts whole messages equal to Message, not messages that contain it. A count of 1 therefore
    // proves the full wording as well as that it was logged once.
    size_t CountMessages(const std::string& Message) const {
        const auto messages = Messages();
        return static_cast<size_t>(std::count(messages.begin(), messages.end(), Message));
    }

    test::TempFolder FDrive;
    TUpdateList FUpdates;
    std::vector<std::unique_ptr<TPeltoInfo>> FDevices;
};

// Three devices of two kinds must leave two records: the second IGC device finds the record made
// for the first and attaches that same object, while the regular device gets its own.
TEST_F(UpdateChecksTest, DevicesOfOneKindShareOneSoftwareRecord) {
    const test::TempFolder other;
    TPeltoInfo& first = NewDevice(otIGC, 5.1, FDrive.Path());
    TPeltoInfo& second = NewDevice(otIGC, 5.1, other.Path());
    TPeltoInfo& regular = NewDevice(otRegular, 5.1, "0");
    // The values differ so that reading the wrong one would show. The IGC devices must get the
    // last, 6.11, as asserted below; the regular device is compared with the second, which the
    // next test varies.
    const TPeltoVersions versions{0, 6.12, 6.10, 6.11};
    for (TPeltoInfo* dev : {&first, &second, &regular})
        EXPECT_TRUE(CheckVersionUpdate(versions, FUpdates, *dev));

    ASSERT_EQ(FUpdates.size(), 2u);
    EXPECT_EQ(first.Update[utVersion], second.Update[utVersion]);
    EXPECT_EQ(FindVersionUpdate(otIGC, FUpdates), first.Update[utVersion]);
    EXPECT_EQ(FindVersionUpdate(otRegular, FUpdates), regular.Update[utVersion]);
    EXPECT_EQ(FindVersionUpdate(otPara3, FUpdates), nullptr);
    EXPECT_DOUBLE_EQ(first.Update[utVersion]->UpdateVersion, 6.11);
    EXPECT_EQ(first.Update[utVersion]->SoftwareType, otIGC);
    // Sharing an existing record must still set the state on the device that joins it.
    EXPECT_EQ(second.UpdProgress[utVersion].State, usAvailable);
    // The find is logged for the device whose check made the record. The second IGC device, on the
    // other drive, joins it without a message.
    EXPECT_EQ(
        CountMessages("[ConThrd] Update version found for Pelto IGC (" + FDrive.Path() + "/)"), 1u);
    EXPECT_EQ(CountMessages("[ConThrd] Update version found for Pelto IGC (" + other.Path() + "/)"),
              0u);

    // Two holders: freeing one device keeps the record for the other.
    const std::weak_ptr<TPeltoUpdateInfo> record = second.Update[utVersion];
    // From here the two IGC devices alone hold the record. Erasing the first leaves the reference
    // of the second, and the weak pointer watches this without adding a holder of its own.
    EndPass(FUpdates);
    FDevices.erase(FDevices.begin());
    EXPECT_FALSE(record.expired());
}

// Versions are plain decimals, so 5.9 counts as 5.90 and is newer than 5.12: a device at 5.12 is
// offered 5.9, and one at 5.9 is not offered 5.12. A device version of 0 is below 6.0 and gets the
// offer.
TEST_F(UpdateChecksTest, SoftwareVersionsCompareAsDecimalNumbers) {
    const struct {
        double Latest;
        double Device;
        TUpdateState State;
    } cases[] = {{5.9, 5.12, usAvailable},
                 {5.12, 5.12, usUpToDate},
                 {5.12, 5.9, usUpToDate},
                 {0, 5.12, usNone},
                 {6.0, 0, usAvailable}};
    for (const auto& c : cases) {
        TPeltoInfo& dev = NewDevice(otRegular, c.Device, FDrive.Path());
        // A list per case: in a common one the record made for 5.9 would be found again for the
        // later devices of the same kind.
        TUpdateList updates;
        // No published version: nothing to compare with, so the check cannot decide.
        EXPECT_EQ(CheckVersionUpdate({0, c.Latest, 0, 0}, updates, dev), c.State != usNone);
        EXPECT_EQ(dev.UpdProgress[utVersion].State, c.State) << c.Latest << " vs " << c.Device;
        EXPECT_EQ(dev.Update[utVersion] != nullptr, c.State == usAvailable);
        // The local list ends with the iteration; its records stay listed in FUpdates until
        // TearDown clears list and devices in order.
        FUpdates.insert(FUpdates.end(), updates.begin(), updates.end());
    }
}

// The device has ALPS_2013-06-01.CUB and the catalogue Alps_2013-06-01.cub. File names match
// whatever their letter case, so Finland alone is missing and offered.
TEST_F(UpdateChecksTest, AirspaceUpdateHoldsTheMissingFilesOnly) {
    FDrive.WriteFile("Airfields and Airspace/Soarix Cloud/ALPS_2013-06-01.CUB", "a");
    TPeltoInfo& dev = NewDevice(otRegular, 5.1, FDrive.Path());
    EXPECT_TRUE(
        CheckAirspaceUpdate({"Alps_2013-06-01.cub", "Finland_2013-05-01.cub"}, FUpdates, dev));
    ASSERT_NE(dev.Update[utAirspace], nullptr);
    EXPECT_EQ(dev.Update[utAirspace]->UpdateFiles, Names{"Finland_2013-05-01.cub"});
    // An airspace record belongs to no kind of device, unlike a software record, and the message
    // below names no kind either.
    EXPECT_EQ(dev.Update[utAirspace]->SoftwareType, otUnknown);
    // The record carries the time of the check as its version. Dates count in days, so 1.0 / 24
    // allows a difference of one hour.
    EXPECT_NEAR(dev.Update[utAirspace]->UpdateVersion, NowAsDateTime(), 1.0 / 24);
    EXPECT_EQ(dev.UpdProgress[utAirspace].State, usAvailable);
    EXPECT_EQ(CountMessages("[ConThrd] Update airspace found for Pelto (" + FDrive.Path() + "/)"),
              1u);

    // Same drive, but now the catalogue names just the file that is there. The check decides,
    // returns true and attaches nothing, although FUpdates still holds the airspace record of the
    // first device.
    TPeltoInfo& complete = NewDevice(otRegular, 5.1, FDrive.Path());
    EXPECT_TRUE(CheckAirspaceUpdate({"Alps_2013-06-01.cub"}, FUpdates, complete));
    EXPECT_EQ(complete.Update[utAirspace], nullptr);
    EXPECT_EQ(complete.UpdProgress[utAirspace].State, usUpToDate);
}

// A cut after an update's new file took its name, before it deleted what it replaces, leaves
// the update pending; files of the catalogue itself and files of other regions never count.
TEST_F(UpdateChecksTest, AirspaceLeftBesideAnOlderFileOfItsRegionIsOfferedAgain) {
    // First case: the June Alps file is in place, but the May one beside it is not in the
    // catalogue, so June is offered again; Finland is current and stays out. Second case: both
    // Alps dates are in the catalogue, so neither is a leftover. Third case: the text file and the
    // Finland file of 2012 have no region in common with the catalogue's single file.
    const struct {
        Names OnDevice;
        Names Catalogue;
        Names Offered;
    } cases[] = {
        {{"Alps_2013-06-01.cub", "Alps_2013-05-01.cub", "Finland_2013-05-01.cub"},
         {"Alps_2013-06-01.cub", "Finland_2013-05-01.cub"},
         {"Alps_2013-06-01.cub"}},
        {{"Alps_2013-06-01.cub", "Alps_2013-05-01.cub"},
         {"Alps_2013-06-01.cub", "Alps_2013-05-01.cub"},
         {}},
        {{"Alps_2013-06-01.cub", "readme.txt", "Finland_2012-05-01.cub"},
         {"Alps_2013-06-01.cub"},
         {}},
    };
    for (const auto& c : cases) {
        // A drive of its own for each case, so files of one case cannot count as leftovers in the
        // next.
        const test::TempFolder drive;
        for (const std::string& name : c.OnDevice)
            drive.WriteFile("Airfields and Airspace/Soarix Cloud/" + name, "x");
        TPeltoInfo& dev = NewDevice(otRegular, 5.1, drive.Path());
        TUpdateList updates;
        EXPECT_TRUE(CheckAirspaceUpdate(c.Catalogue, updates, dev));
        const std::shared_ptr<TPeltoUpdateInfo> offered = dev.Update[utAirspace];
        // No record stands for an empty offer, which lets one comparison cover the cases with and
        // without an update.
        EXPECT_EQ(offered ? offered->UpdateFiles : Names{}, c.Offered) << c.OnDevice.front();
        EndPass(updates);
        FDevices.pop_back(); // its drive goes with this iteration
    }
}

// The number in the file name is the version: 20130515 is below 20130601 and gets the offer,
// 20130701 is above it and does not. Names such as flarmnet.fln and 00000000.fln do not make a
// device current. An older file matters when the catalogue's own file is there too: beside
// 20130701 the leftover 20130515 changes nothing.
TEST_F(UpdateChecksTest, FlarmUpdateWhenTheDeviceNumberIsSmallerOrAnOlderFileIsLeft) {
    const struct {
        Names OnDevice;
        const char* Latest;
        bool Offered;
        // An empty name leaves the check undecided, while latest.fln is a name without a number:
        // the check decides and offers nothing.
        bool Decided = true; // false: the catalogue named no file to compare with
    } cases[] = {
        {{"20130515.fln", "flarmnet.fln", "00000000.fln"}, "20130601.fln", true},
        {{"flarmnet.fln"}, "20130601.fln", true},
        {{}, "20130601.fln", true},
        {{"20130601.fln"}, "20130601.fln", false},
        {{"20130701.fln"}, "20130601.fln", false},
        // What a cut update left: the latest in place, an older one not yet deleted.
        {{"20130601.fln", "20130515.fln"}, "20130601.fln", true},
        // A newer file than the catalogue's, or one that does not count, is not the update's.
        {{"20130701.fln", "20130515.fln"}, "20130601.fln", false},
        {{"20130601.fln", "flarmnet.fln"}, "20130601.fln", false},
        {{}, "", false, false},
        {{}, "latest.fln", false},
    };
    for (const auto& c : cases) {
        const test::TempFolder drive;
        for (const std::string& name : c.OnDevice)
            drive.WriteFile("Radar/" + name, "x");
        TPeltoInfo& dev = NewDevice(otRegular, 5.1, drive.Path());
        TUpdateList updates;
        EXPECT_EQ(CheckFlarmUpdate(c.Latest, updates, dev), c.Decided) << c.Latest;
        EXPECT_EQ(dev.Update[utFlarm] != nullptr, c.Offered) << c.Latest;
        if (c.Offered) {
            EXPECT_EQ(dev.Update[utFlarm]->UpdateFiles, Names{c.Latest});
            EXPECT_EQ(dev.UpdProgress[utFlarm].State, usAvailable);
        }
        EndPass(updates);
        FDevices.pop_back(); // its drive goes with this iteration
    }
}

// Without a version or a catalogue a check cannot decide, and says so, whatever the device
// holds; with one it decides, offered or not.
TEST_F(UpdateChecksTest, ChecksWithNothingToCompareWithCannotDecide) {
    // Version 1.0 and an empty drive make the second half decide both ways: 1.0 against 1.0 gives
    // no record, while the absent airspace and FLARM files give one each.
    TPeltoInfo& dev = NewDevice(otRegular, 1.0, FDrive.Path());
    EXPECT_FALSE(CheckVersionUpdate({0, 0, 0, 0}, FUpdates, dev));
    EXPECT_FALSE(CheckAirspaceUpdate({}, FUpdates, dev));
    EXPECT_FALSE(CheckFlarmUpdate("", FUpdates, dev));
    EXPECT_TRUE(FUpdates.empty());

    EXPECT_TRUE(CheckVersionUpdate({0, 1.0, 0, 0}, FUpdates, dev)); // already current
    EXPECT_TRUE(CheckAirspaceUpdate({"Alps_2013-06-01.cub"}, FUpdates, dev));
    EXPECT_TRUE(CheckFlarmUpdate("20130601.fln", FUpdates, dev));
    EXPECT_EQ(dev.Update[utVersion], nullptr);
    EXPECT_NE(dev.Update[utAirspace], nullptr);
    EXPECT_NE(dev.Update[utFlarm], nullptr);
}

// A skipped map check still counts as decided: it returns true and leaves the state at usUpToDate.
// The reasons in the log tell the three devices apart.
TEST_F(UpdateChecksTest, MapsAreSkippedForOldSoftwareSmallOrMissingCards) {
    THttpClient http;
    // This folder is never created. Its space reads as -1, against 0 for the drive named "0", and
    // the last line proves that the check does not create it.
    const std::string gone = FDrive.Path() + "/pulled";
    TPeltoInfo& old = NewDevice(otRegular, 4.9, FDrive.Path());
    TPeltoInfo& pulled = NewDevice(otRegular, 5.12, gone);
    TPeltoInfo& activeSync = NewDevice(otRegular, 6.0, "0");
    for (TPeltoInfo* dev : {&old, &pulled, &activeSync}) {
        EXPECT_TRUE(CheckMapsUpdate(GetLatestMaps(), FUpdates, *dev, http, CurrentServerAccess()));
        EXPECT_EQ(dev->Update[utMaps], nullptr);
        EXPECT_EQ(dev->UpdProgress[utMaps].State, usUpToDate);
    }
    EXPECT_EQ(CountMessages("[ConThrd] Map update skipped: software version is 4.90"), 1u);
    EXPECT_EQ(CountMessages("[ConThrd] Map update skipped: total device space is -1"), 1u);
    EXPECT_EQ(CountMessages("[ConThrd] Map update skipped: total device space is 0"), 1u);
    EXPECT_FALSE(fs::exists(gone));
}

class MapChecksTest : public UpdateChecksTest {
  protected:
    void SetUp() override {
        UpdateChecksTest::SetUp();
        // A folder reports the space of the volume it lies on, and 4294967296 is 4 * 1024 * 1024 *
        // 1024 bytes. GTEST_SKIP leaves SetUp here and the test body does not run.
        if (GetDeviceTotalSpace(FDrive.Path()) < 4294967296)
            GTEST_SKIP() << "the temporary folder's volume is smaller than 4 GiB";
        FServer.UseAsVendor();
    }
    // The bytes the test server offers for a map, read straight from its content folder.
    // Installing them unchanged gives a complete map.
    std::string Online(const std::string& Name) const {
        return test::ReadFile(test::VendorServer::DemoContentFolder() + "/cit/Pelto6/" + Name);
    }
    void Install(const std::string& Name, const std::string& Content) const {
        FDrive.WriteFile("Maps/" + Name, Content);
    }
    test::VendorServer FServer;
    THttpClient FHttp;
};

TEST_F(MapChecksTest, CompleteMapsAreKeptAndIncompleteOnesOffered) {
    for (const std::string& name : GetLatestMaps())
        Install(name, Online(name));
    const std::string africa = Online("Africa.cit");
    // The cut copy goes in under another letter case and the full Africa.cit is then deleted, so
    // the check has to take africa.CIT for that map. With NorthAsia.cit gone too, five of the
    // seven maps stay complete.
    Install("africa.CIT", africa.substr(0, africa.size() - 100));
    fs::remove(FDrive.Path() + "/Maps/Africa.cit");
    fs::remove(FDrive.Path() + "/Maps/NorthAsia.cit");

    TPeltoInfo& dev = NewDevice(otRegular, 5.12, FDrive.Path());
    EXPECT_TRUE(CheckMapsUpdate(GetLatestMaps(), FUpdates, dev, FHttp, CurrentServerAccess()));
    ASSERT_NE(dev.Update[utMaps], nullptr);
    // The offer uses the catalogue's spelling, Africa.cit, not the africa.CIT found on the device.
    EXPECT_EQ(dev.Update[utMaps]->UpdateFiles, (Names{"Africa.cit", "NorthAsia.cit"}));
    EXPECT_EQ(dev.UpdProgress[utMaps].State, usAvailable);
    EXPECT_EQ(CountMessages("[ConThrd] Checking maps for update"), 1u);
    EXPECT_EQ(CountMessages("[ConThrd] Number of latest maps: 7"), 1u);
    EXPECT_EQ(CountMessages("[ConThrd] Map Europe.cit is complete"), 1u);
    EXPECT_EQ(CountMessages("[ConThrd] Found " + FDrive.Path() + "/Maps/africa.CIT"), 1u);
    // A cut file matches the resource up to its end: the download would resume there.
    EXPECT_EQ(CountMessages("[ConThrd] Map Africa.cit is incomplete, resume position " +
                            std::to_string(africa.size() - 100)),
              1u);
    EXPECT_EQ(CountMessages("[ConThrd] Update maps found for Pelto (" + FDrive.Path() + "/)"), 1u);
}

TEST_F(MapChecksTest, AllMapsCompleteGiveNoRecord) {
    for (const std::string& name : GetLatestMaps())
        Install(name, Online(name));
    TPeltoInfo& dev = NewDevice(otRegular, 5.12, FDrive.Path());
    EXPECT_TRUE(CheckMapsUpdate(GetLatestMaps(), FUpdates, dev, FHttp, CurrentServerAccess()));
    EXPECT_EQ(dev.Update[utMaps], nullptr);
    EXPECT_TRUE(FUpdates.empty());
    EXPECT_EQ(dev.UpdProgress[utMaps].State, usUpToDate);
}

// The combined map in the root that a completed pair replaces, left by an update cut after
// its last copy: one map of the pair is offered again, and the update then deletes it.
TEST_F(MapChecksTest, ACombinedMapBesideItsCompletePairOffersOneMapOfIt) {
    for (const std::string& name : GetLatestMaps())
        Install(name, Online(name));
    // The content does not matter: the file counts by its name and place in the root.
    FDrive.WriteFile("europe_africa.cit", "combined");
    TPeltoInfo& dev = NewDevice(otRegular, 5.12, FDrive.Path());
    EXPECT_TRUE(CheckMapsUpdate(GetLatestMaps(), FUpdates, dev, FHttp, CurrentServerAccess()));
    ASSERT_NE(dev.Update[utMaps], nullptr);
    EXPECT_EQ(dev.Update[utMaps]->UpdateFiles, Names{"Europe.cit"});

    // With the pair not yet complete the combined file is still the device's map.
    fs::remove(FDrive.Path() + "/Maps/Africa.cit");
    TPeltoInfo& partial = NewDevice(otRegular, 5.12, FDrive.Path());
    // A list of its own keeps the record made for the first device, which offers Europe.cit, out
    // of this result.
    TUpdateList updates;
    EXPECT_TRUE(CheckMapsUpdate(GetLatestMaps(), updates, partial, FHttp, CurrentServerAccess()));
    ASSERT_NE(partial.Update[utMaps], nullptr);
    EXPECT_EQ(partial.Update[utMaps]->UpdateFiles, Names{"Africa.cit"});
    EndPass(updates);
}

// Six maps are missing and could be offered, but the server answers the test of the installed
// Europe.cit with an error. The check then gives no partial offer: no record, an empty list and
// false.
TEST_F(MapChecksTest, AFailedCompletenessTestEndsTheWholeCheck) {
    Install("Europe.cit", Online("Europe.cit"));
    FServer.AddFault("/cit/Pelto6/Europe.cit", "status=500");
    TPeltoInfo& dev = NewDevice(otRegular, 5.12, FDrive.Path());
    EXPECT_FALSE(CheckMapsUpdate(GetLatestMaps(), FUpdates, dev, FHttp, CurrentServerAccess()));
    EXPECT_EQ(dev.Update[utMaps], nullptr);
    EXPECT_TRUE(FUpdates.empty());
    // The state alone looks like that of a current device; the false return value is what tells a
    // failed check from a finished one.
    EXPECT_EQ(dev.UpdProgress[utMaps].State, usUpToDate);
    // Not silently: the log says which check failed, for which device, and why.
    const auto messages = Messages();
    const std::string prefix =
        "[ConThrd] Update check of maps failed for Pelto (" + FDrive.Path() + "/): ";
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const std::string& m) {
        return m.starts_with(prefix) && m.size() > prefix.size();
    })) << LogText();
}

} // namespace
} // namespace pelto
