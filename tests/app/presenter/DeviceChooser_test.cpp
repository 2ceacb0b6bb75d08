/*
 * Pins down when the device chooser is shown, what it lists and which device is shown for a
 * chooser index. PresenterDevice makes the devices and Shown wraps them into session entries; the
 * functions under test take those entries, a plain count or a device pointer that may be null.
 */
#include "app/presenter/DeviceChooser.h"

#include "tests/app/presenter/PresenterDevice.h"

#include <gtest/gtest.h>

namespace pelto::presenter {
namespace {

using test::PresenterDevice;
using test::Shown;

TEST(DeviceChooser, ShowsWithTwoDevicesOrMore) {
    const std::pair<size_t, bool> cases[] = {{0, false}, {1, false}, {2, true}, {5, true}};
    for (const auto& [count, shown] : cases)
        EXPECT_EQ(ChooserShown(count), shown) << count;
}

TEST(DeviceChooser, ListsTheDevicesInTheOrderTheyCame) {
    auto first = PresenterDevice("/media/anna/PELTO3", otPara3);
    auto second = PresenterDevice("/media/anna/PELTO");
    std::vector<TSessionDevice> shown = Shown({first, second});
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(ChooserItems(shown), (std::vector<std::string>{"Pelto 3 (/media/anna/PELTO3/)",
                                                             "Pelto (/media/anna/PELTO/)"}));
    // An entry whose device is gone keeps its place, so the indices still match.
    shown.emplace(shown.begin());
    EXPECT_EQ(ChooserItems(shown), (std::vector<std::string>{"", "Pelto 3 (/media/anna/PELTO3/)",
                                                             "Pelto (/media/anna/PELTO/)"}));
}

// An index inside the list is kept, a negative or too large one falls back to 0, and without
// devices there is no index at all. With 2 devices, index 2 is one past the end and gives 0; with
// 3 devices it is the last one and stays 2.
TEST(DeviceChooser, ShowsTheChosenDeviceOrTheFirst) {
    const struct {
        const char* Name;
        size_t Count;
        int ChooserIndex;
        std::optional<size_t> Shown;
    } cases[] = {
        {"no device", 0, -1, std::nullopt},       {"no device, stale choice", 0, 1, std::nullopt},
        {"one device, chooser hidden", 1, -1, 0}, {"one device, stale choice", 1, 1, 0},
        {"nothing chosen yet", 2, -1, 0},         {"second chosen", 2, 1, 1},
        {"chosen device went", 2, 2, 0},          {"third of three", 3, 2, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShownIndex(c.Count, c.ChooserIndex), c.Shown) << c.Name;
}

TEST(DeviceChooser, NameAndRepairWithAndWithoutADevice) {
    EXPECT_EQ(DeviceNameText(nullptr), "No Pelto connected");
    EXPECT_TRUE(RepairShown(nullptr));
    auto dev = PresenterDevice("/media/anna/PELTO");
    // The drive was set without a trailing slash; the name shown adds it.
    EXPECT_EQ(DeviceNameText(dev.get()), "Pelto (/media/anna/PELTO/)");
    EXPECT_FALSE(RepairShown(dev.get()));
}

} // namespace
} // namespace pelto::presenter
