// The kept set's list and the history are files of this computer that anything may have
// cut or changed: what is whole is read back as written, the rest is passed over.
#include "tests/support/PeltoDrives.h"
#include "tests/support/TempDataFolder.h"
#include "update/history/DeviceHistory.h"
#include "update/history/KeptSet.h"
#include "update/history/UpdateKeeper.h"
#include "update/history/UpdateRecord.h"

#include <gtest/gtest.h>

#include <sstream>

namespace pelto {
namespace {

std::vector<std::string> Lines(const std::string& Text) {
    std::vector<std::string> lines;
    std::istringstream in(Text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<TUpdateRecord> ReadAll(const std::string& Text) {
    const std::vector<std::string> lines = Lines(Text);
    std::vector<TUpdateRecord> records;
    size_t next = 0;
    while (std::optional<TUpdateRecord> record = ReadRecord(lines, next))
        records.push_back(*record);
    return records;
}

TUpdateRecord Sample() {
    TUpdateRecord record;
    record.Time = "2027-01-03T12:00:00Z";
    record.Kind = utFlarm;
    // A name a device gave: a tab, a line break and a '%' must stay in their field.
    record.Replaced = {{"Radar\\odd\tname\n%41.fln", 12, "ab12", "f0"}};
    record.Installed = {{"Radar\\20240601.fln", 99, "cd34", ""}};
    record.Outcome = "failed: Stopped";
    record.Kept = "yes";
    return record;
}

TEST(UpdateRecordTest, WholeRecordsComeBackAndBrokenOnesArePassedOver) {
    const std::string whole = RecordText(Sample());
    struct Case {
        const char* Name;
        std::string Text;
        size_t Records;
    };
    const Case cases[] = {
        {"as written", whole, 1},
        {"twice", whole + whole, 2},
        {"cut before its end", whole.substr(0, whole.size() - 4), 0},
        {"cut, then a whole one", whole.substr(0, whole.size() - 4) + whole, 1},
        {"a size that is no number",
         "entry\tT\tmaps\tupdate\nreplaced\t-1\tx\tf0\tMaps\\a.cit\nend\n", 0},
        {"a size beyond any file",
         "entry\tT\tmaps\tupdate\nreplaced\t99999999999999999999\tx\tf0\tMaps\\a.cit\nend\n", 0},
        {"an unknown kind", "entry\tT\trepair\tupdate\noutcome\tok\nend\n", 0},
        {"a file without a path", "entry\tT\tmaps\tupdate\ninstalled\t1\tx\t\t\nend\n", 0},
        {"an unknown line", "entry\tT\tmaps\tupdate\nrm -rf\nend\n", 0},
        {"nothing but noise", "\x01\x02%%%\t\t\t\n\n", 0},
        {"a stray percent", "entry\tT%\tmaps\tupdate\noutcome\t%G1%\nend\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ReadAll(c.Text).size(), c.Records);
    }
    const std::vector<TUpdateRecord> back = ReadAll(whole);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].Replaced.at(0).Path, Sample().Replaced[0].Path);
    EXPECT_EQ(back[0].Replaced.at(0).Stored, "f0");
    EXPECT_EQ(back[0].Installed.at(0).Size, 99);
    EXPECT_EQ(back[0].Outcome, "failed: Stopped");
    EXPECT_EQ(back[0].Kind, utFlarm);
    EXPECT_EQ(Lines(whole).size(), 6u) << "a name broke a line: " << whole;
}

class KeptSetTest : public test::TempDataFolderTest {};

// What a window asks before it offers "Restore previous": whether a set of that kind is
// kept for the device, and since when.
TEST_F(KeptSetTest, FoundForTheKindThatWasKeptOnly) {
    test::PeltoDriveFolder drive;
    const std::string old = drive.WriteFile("Radar/20130515.fln", "old flarm");
    const std::string source = FTemp.WriteFile("20240601.fln", "new flarm");
    EXPECT_FALSE(FindKeptSet(drive.Path(), utFlarm));

    TUpdateKeeper keeper(drive.Path(), "folder-test", utFlarm, false);
    (void)keeper.BeforeChange(old);
    keeper.Installed(drive.Path() + "/Radar/20240601.fln", source);
    keeper.Finish({});

    // The key is the place's own when no file system names it.
    std::optional<TKeptSetInfo> found = FindKeptSet(drive.Path(), utFlarm);
    EXPECT_FALSE(found) << "kept under a key the place does not give";
    auto placeKeeper = KeeperForUpdate(drive.Path(), true, utFlarm, false);
    ASSERT_TRUE(placeKeeper);
    (void)placeKeeper->BeforeChange(old);
    placeKeeper->Finish({});
    found = FindKeptSet(drive.Path(), utFlarm);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Files, 1u);
    EXPECT_FALSE(found->Restore);
    EXPECT_EQ(found->Time.size(), std::string("2027-01-03T12:00:00Z").size()) << found->Time;
    EXPECT_FALSE(FindKeptSet(drive.Path(), utMaps));
    EXPECT_FALSE(FindKeptSet(drive.Path(), utRepair));
    // Nothing is kept of a device on ActiveSync, and nothing of a repair.
    EXPECT_FALSE(KeeperForUpdate("0", false, utFlarm, false));
    EXPECT_FALSE(KeeperForUpdate(drive.Path(), true, utRepair, false));

    const TDeviceHistory history = ReadHistory(placeKeeper->Key());
    ASSERT_EQ(history.Records.size(), 1u);
    EXPECT_EQ(history.Place, drive.Path());
    EXPECT_EQ(history.Records[0].Replaced.at(0).Path, "Radar\\20130515.fln");
}

TEST_F(KeptSetTest, HistoryKeepsTheLastUpdatesOnly) {
    TUpdateRecord record = Sample();
    for (size_t i = 0; i < HistoryLength + 5; ++i) {
        record.Outcome = "update " + std::to_string(i);
        ASSERT_TRUE(AppendToHistory("folder-x", "/media/x", record));
    }
    const TDeviceHistory history = ReadHistory("folder-x");
    ASSERT_EQ(history.Records.size(), HistoryLength);
    EXPECT_EQ(history.Records.front().Outcome, "update 5");
    EXPECT_EQ(history.Records.back().Outcome, "update " + std::to_string(HistoryLength + 4));
}

} // namespace
} // namespace pelto
