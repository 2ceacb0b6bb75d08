/*
 * Checks what an update row shows for each state of a device, mostly from a table. Each table
 * entry changes a fresh device whose rows are all up to date, then RowViewFor turns that device
 * into a row that is compared as a whole with the expected one. The later tests cover the labels
 * and titles, the rule that lets maps go to one device at a time, and the conversion of time left
 * and rate into text and numbers.
 */
#include "app/presenter/RowView.h"

#include "tests/app/presenter/PresenterDevice.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <functional>
#include <optional>

namespace pelto::presenter {
namespace {

using test::Offer;
using test::PresenterDevice;
using test::Shown;

// One table entry, run as a test of its own. Name also becomes part of the test's name once its
// other characters are replaced, so two entries must not differ only in spaces or punctuation:
// Google Test requires unique names.
struct RowCase {
    const char* Name;
    TUpdateType Type;
    // Brings the device into the row's state.
    std::function<void(TPeltoInfo&)> Arrange;
    // The row shown; none when it keeps what it showed.
    std::optional<TRowView> Expected;
};

// Base of the expected rows: only the status is set and the rest keeps the defaults of TRowView.
// WithButton and Running build on it, so each states just the controls it expects.
TRowView Row(const char* Status) {
    TRowView row;
    row.Status = Status;
    return row;
}

TRowView WithButton(const char* Status, bool Enabled = true) {
    TRowView row = Row(Status);
    row.ButtonShown = true;
    row.ButtonEnabled = Enabled;
    return row;
}

// Cancel is shown in each running row; only whether it can be pressed varies. The update button
// stays at its default here.
TRowView Running(const char* Status, int Percent, const char* ProgressText, bool CancelEnabled) {
    TRowView row = Row(Status);
    row.ProgressShown = true;
    row.Percent = Percent;
    row.ProgressText = ProgressText;
    row.CancelShown = true;
    row.CancelEnabled = CancelEnabled;
    return row;
}

// Replaces the whole progress entry, so call it after Offer, which attaches the record and sets
// only the state. In the other order Offer would put its own state over the one given here.
// Percent is narrowed to eight bits: 300 would arrive as 44.
void Progress(TPeltoInfo& Dev, TUpdateType Type, TUpdateState State, int Percent, int FileIndex = 0,
              double TimeLeft = 0, double Rate = 0) {
    Dev.UpdProgress[Type] = {State, static_cast<uint8_t>(Percent), FileIndex, TimeLeft, Rate};
}

const RowCase RowCases[] = {
    {"version never checked", utVersion, [](TPeltoInfo& Dev) { Dev.UpdProgress[utVersion] = {}; },
     Row("Failed to download version info")},
    {"airspace being configured", utAirspace,
     [](TPeltoInfo& Dev) { Dev.UpdProgress[utAirspace] = {}; }, Row("Configuring")},
    {"up to date", utMaps, [](TPeltoInfo&) {}, Row("Up to date")},
    {"checked without a verdict", utVersion,
     [](TPeltoInfo& Dev) { Dev.Unchecked[utVersion] = true; }, Row("Could not check for updates")},
    // The airspace button brings the FlarmNet file too: its check is part of the verdict.
    {"airspace with FlarmNet unchecked", utAirspace,
     [](TPeltoInfo& Dev) { Dev.Unchecked[utFlarm] = true; }, Row("Could not check for updates")},
    {"version available", utVersion, [](TPeltoInfo& Dev) { Offer(Dev, utVersion); },
     WithButton("New version available")},
    {"airspaces available", utAirspace,
     [](TPeltoInfo& Dev) {
         // The number in the status is the number of files in the record, here 2.
         Offer(Dev, utAirspace, {"a.cub", "b.cub"});
     },
     WithButton("2 new airspaces available")},
    {"maps available", utMaps, [](TPeltoInfo& Dev) { Offer(Dev, utMaps, {"alps.map"}); },
     WithButton("1 standard map files available")},
    {"version downloaded", utVersion, [](TPeltoInfo& Dev) { Offer(Dev, utVersion, {}, usReady); },
     WithButton("Ready to update")},
    // Only the version is installed from a download the user starts.
    {"airspace downloaded", utAirspace,
     [](TPeltoInfo& Dev) { Offer(Dev, utAirspace, {"a.cub"}, usReady); },
     WithButton("Ready to update", false)},
    {"updated", utAirspace,
     [](TPeltoInfo& Dev) { Offer(Dev, utAirspace, {"a.cub"}, usRebootNeeded); },
     Row("Updated - please reboot your Pelto")},
    // The version's download cannot be stopped half way; its writing can.
    {"version downloading", utVersion,
     [](TPeltoInfo& Dev) {
         // The version number in the status, 5.9, comes from the record that Offer attaches; the
         // percentage comes from Progress.
         Offer(Dev, utVersion);
         Progress(Dev, utVersion, usDownloading, 40);
     },
     Running("Downloading version 5.9 (40 %)", 40, "", false)},
    {"version writing", utVersion,
     [](TPeltoInfo& Dev) {
         Offer(Dev, utVersion);
         Progress(Dev, utVersion, usUpdating, 70);
     },
     Running("Updating 5.9 (70 %)", 70, "", true)},
    {"airspace downloading", utAirspace,
     [](TPeltoInfo& Dev) {
         Offer(Dev, utAirspace, {"a.cub"});
         Progress(Dev, utAirspace, usDownloading, 12);
     },
     Running("Downloading (12 %)", 12, "", true)},
    {"maps downloading", utMaps,
     [](TPeltoInfo& Dev) {
         Offer(Dev, utMaps, {"alps.map", "jura.map"});
         // The file index counts from 0, so 1 names jura.map and shows as 2 / 2. Time left is in
         // days: 0.01 * 1440 is 14.4, shown as 14 minutes. The rate is divided by 1024: 2560 gives
         // 2.5, shown as 2 KB/s.
         Progress(Dev, utMaps, usDownloading, 55, 1, 0.01, 2560);
     },
     Running("Downloading jura.map - 2 / 2 (55 %)", 55, "14 min left (2 KB/s)", true)},
    // The worker's file index is outside input: one past the list names no file.
    {"maps file out of range", utMaps,
     [](TPeltoInfo& Dev) {
         Offer(Dev, utMaps, {"alps.map"});
         // Index 7 is still shown as 8 of 1, but the name stays empty, which leaves two spaces in
         // the status. Time left and rate keep their default of 0 and read as almost done and 0
         // KB/s.
         Progress(Dev, utMaps, usUpdating, 99, 7);
     },
     Running("Updating  - 8 / 1 (99 %)", 99, "Almost done (0 KB/s)", true)},
    // A progress report for an update the device holds no record of changes nothing.
    {"progress without a record", utAirspace,
     [](TPeltoInfo& Dev) { Progress(Dev, utAirspace, usDownloading, 5); }, std::nullopt},
    {"offer without a record", utMaps,
     [](TPeltoInfo& Dev) { Dev.UpdProgress[utMaps].State = usAvailable; }, std::nullopt},
    {"state out of range", utVersion,
     [](TPeltoInfo& Dev) { Dev.UpdProgress[utVersion].State = static_cast<TUpdateState>(42); },
     std::nullopt},
};

class RowStates : public testing::TestWithParam<RowCase> {};

TEST_P(RowStates, ShowTheirTextsAndControls) {
    const RowCase& row = GetParam();
    auto dev = PresenterDevice("/media/anna/PELTO");
    row.Arrange(*dev);
    // An empty optional equals only another empty one, so the entries with std::nullopt fail as
    // soon as any row is returned.
    EXPECT_EQ(RowViewFor(*dev, row.Type), row.Expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, RowStates, testing::ValuesIn(RowCases),
                         [](const testing::TestParamInfo<RowCase>& Info) {
                             std::string name = Info.param.Name;
                             // Google Test takes only letters, digits and underscores in these
                             // names: "up to date" becomes "up_to_date". The cast is needed
                             // because std::isalnum is undefined for negative char values.
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// Each row names its own parts, so that a screen reader tells the three apart.
TEST(RowLabels, EachRowNamesItsOwnParts) {
    // The Cancel caption is the same in all three rows, so the last label is the one that says
    // which update it stops.
    EXPECT_EQ(RowLabels(utVersion),
              (TRowLabels{"Update Pelto", "Cancel", "Software version progress",
                          "Software version time left", "Cancel software update"}));
    EXPECT_EQ(RowLabels(utAirspace), (TRowLabels{"Update Airspace", "Cancel", "Airspace progress",
                                                 "Airspace time left", "Cancel airspace update"}));
    EXPECT_EQ(RowLabels(utMaps), (TRowLabels{"Update Maps", "Cancel", "Vector maps progress",
                                             "Vector maps time left", "Cancel maps update"}));
}

TEST(RowTitles, NameTheDevicesVersion) {
    auto dev = PresenterDevice("/media/anna/PELTO");
    // 5.3 is the version on the device as PresenterDevice sets it, not the 5.9 that Offer would
    // bring.
    EXPECT_EQ(RowTitle(*dev, utVersion), "Software version 5.3");
    EXPECT_EQ(RowTitle(*dev, utAirspace), "Airspace");
    EXPECT_EQ(RowTitle(*dev, utMaps), "Vector maps");
}

// The maps go to one device at a time: another device's busy maps hold this one's button.
TEST(MapsAcrossDevices, WaitWhileAnyDevicesMapsAreBusy) {
    // Only downloading and writing count as busy; a device that was merely offered maps, or
    // already has them, holds up nobody.
    const struct {
        const char* Name;
        TUpdateState Other;
        bool Enabled;
    } cases[] = {{"other idle", usUpToDate, true},
                 {"other offered", usAvailable, true},
                 {"other downloading", usDownloading, false},
                 {"other writing", usUpdating, false},
                 {"other updated", usRebootNeeded, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto first = PresenterDevice("/media/anna/PELTO");
        auto second = PresenterDevice("/media/anna/PELTO3", otPara3);
        Offer(*first, utMaps, {"alps.map"});
        Offer(*second, utMaps, {"jura.map"}, c.Other);
        // The entries share ownership of the devices, so the airspace offered to the first device
        // further down is seen through this list too.
        const std::vector<TSessionDevice> shown = Shown({first, second});
        EXPECT_EQ(AnyMapsBusy(shown), !c.Enabled);
        const std::optional<TRowView> view = RowViewFor(*first, utMaps, shown);
        ASSERT_TRUE(view);
        // While it waits, the button stays visible and is only disabled.
        EXPECT_TRUE(view->ButtonShown);
        EXPECT_EQ(view->ButtonEnabled, c.Enabled);
        // Only the maps share the rule.
        Offer(*first, utAirspace, {"a.cub"});
        EXPECT_TRUE(RowViewFor(*first, utAirspace, shown)->ButtonEnabled);
    }
}

TEST(MapsAcrossDevices, AnEntryWithoutADeviceHoldsNothing) {
    auto dev = PresenterDevice("/media/anna/PELTO");
    Offer(*dev, utMaps, {"alps.map"});
    std::vector<TSessionDevice> shown = Shown({dev});
    // An entry made from empty braces has no device, so both the busy check and the row must pass
    // over it.
    shown.push_back({});
    EXPECT_FALSE(AnyMapsBusy(shown));
    EXPECT_TRUE(RowViewFor(*dev, utMaps, shown)->ButtonEnabled);
}

TEST(WhatsNew, ShowsWhileAVersionIsOffered) {
    auto dev = PresenterDevice("/media/anna/PELTO");
    EXPECT_FALSE(WhatsNewShown(*dev));
    Offer(*dev, utAirspace, {"a.cub"});
    EXPECT_FALSE(WhatsNewShown(*dev));
    // A version already installed and waiting for the reboot still counts, while the airspace
    // offered above does not.
    Offer(*dev, utVersion, {}, usRebootNeeded);
    EXPECT_TRUE(WhatsNewShown(*dev));
}

TEST(ProgressFigures, MinutesLeftAndRates) {
    // Days times 1440 give minutes: 0.0004 is about 0.58 minutes and reads as almost done. A
    // negative time is passed through, NaN counts as almost done, and 1e12 days stops at the
    // largest 32-bit int.
    const std::pair<double, const char*> times[] = {{0.0004, "Almost done"},
                                                    {0.01, "14 min left"},
                                                    {std::nan(""), "Almost done"},
                                                    {-1.0, "-1440 min left"},
                                                    {1e12, "2147483647 min left"}};
    for (const auto& [days, text] : times)
        EXPECT_EQ(TimeLeftText(days), text) << days;
    // Halves go to the even neighbour: 2560 / 1024 is 2.5 and gives 2, 3584 / 1024 is 3.5 and
    // gives 4. NaN gives 0 and huge rates stop at LONG_MAX / 2, since converting a double that
    // does not fit into an integer is undefined.
    const std::pair<double, long> rates[] = {
        {2560, 2}, {3584, 4}, {-5, 0}, {std::nan(""), 0}, {1e300, LONG_MAX / 2}};
    for (const auto& [rate, kb] : rates)
        EXPECT_EQ(KilobytesPerSecond(rate), kb) << rate;
}

} // namespace
} // namespace pelto::presenter
