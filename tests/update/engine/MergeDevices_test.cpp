/*
 * Checks how a fresh list of found devices is merged with the known ones. Each case names devices
 * by place only; the call must leave the current devices in the found list, sort the others into
 * new and gone, and empty the known list. Comparing places covers content and order, while
 * comparing pointers shows whether a staying device kept its object.
 */
#include "update/engine/MergeDevices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pelto {
namespace {

std::shared_ptr<TPeltoInfo> Device(const std::string& Place) {
    auto dev = std::make_shared<TPeltoInfo>();
    dev->DriveLetter = Place;
    return dev;
}

std::vector<std::string> Places(const TPeltoInfoList& Devices) {
    std::vector<std::string> places;
    for (const auto& dev : Devices)
        places.push_back(dev->DriveLetter);
    return places;
}

struct MergeCase {
    const char* Name;
    std::vector<std::string> Known;
    std::vector<std::string> Found;
    std::vector<std::string> New;
    std::vector<std::string> Gone;
};

class MergeDevicesTest : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeDevicesTest, SortsDevicesIntoNewAndGone) {
    const MergeCase& c = GetParam();
    TPeltoInfoList known, found, fresh, gone;
    for (const auto& place : c.Known)
        known.push_back(Device(place));
    // The merge empties the known list, so this copy keeps the objects alive and their pointers
    // comparable afterwards.
    const TPeltoInfoList knownObjects = known;
    for (const auto& place : c.Found)
        found.push_back(Device(place));

    MergeDevices(found, known, fresh, gone);

    EXPECT_EQ(Places(found), c.Found);
    EXPECT_EQ(Places(fresh), c.New);
    EXPECT_EQ(Places(gone), c.Gone);
    EXPECT_TRUE(known.empty());
    // A device that stays keeps its known object, with its records and states.
    for (const auto& dev : found) {
        // With "/a" and "0" known and "0" and "/c" found, "0" must be the known object and "/c"
        // must not be.
        const bool wasKnown =
            std::find(c.Known.begin(), c.Known.end(), dev->DriveLetter) != c.Known.end();
        const bool sameObject =
            std::find(knownObjects.begin(), knownObjects.end(), dev) != knownObjects.end();
        EXPECT_EQ(wasKnown, sameObject) << dev->DriveLetter;
    }
}

// Order is part of the expectation: finding "/a", "/b", "0" with nothing known gives "0", "/b",
// "/a" as new, while gone devices keep their known order.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeDevicesTest,
    ::testing::Values(
        MergeCase{"nothing", {}, {}, {}, {}},
        MergeCase{
            "first devices, new in reverse order", {}, {"/a", "/b", "0"}, {"0", "/b", "/a"}, {}},
        MergeCase{"a device stays", {"/a"}, {"/a"}, {}, {}},
        MergeCase{"unplugged", {"/a", "/b"}, {"/b"}, {}, {"/a"}},
        MergeCase{"one comes, one goes", {"/a", "0"}, {"0", "/c"}, {"/c"}, {"/a"}},
        MergeCase{"all gone", {"/a", "/b"}, {}, {}, {"/a", "/b"}}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores here, so "one comes, one goes"
        // becomes "one_comes__one_goes". Case names must still differ after this replacement.
        std::string name = info.param.Name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

} // namespace
} // namespace pelto
