/*
 * Checks the texts of the tray icon, its balloons and menu, and the entries of the drawer. Devices
 * are built with PresenterDevice, given updates with Offer and, for the tooltip, wrapped into
 * entries by Shown. The texts depend on the language held by AppTranslation(), which is shared
 * between tests, so the fixture selects English around each one and the German tests switch after
 * that. A balloon's log line is checked apart from its title and text because it does not follow
 * the language.
 */
#include "app/presenter/DrawerItems.h"
#include "app/presenter/TrayTexts.h"

#include "settings/Translation.h"
#include "tests/app/presenter/PresenterDevice.h"

#include <gtest/gtest.h>

#include <ostream>

namespace pelto::presenter {

// Has to stay in the namespace of TBalloon, outside the unnamed one, for Google Test to find it
// and print all three parts when a comparison fails.
void PrintTo(const TBalloon& Balloon, std::ostream* Out) {
    *Out << '{' << Balloon.Title << " | " << Balloon.Text << " | " << Balloon.LogLine << '}';
}

namespace {

using test::Offer;
using test::PresenterDevice;
using test::Shown;

// Each test in the language it names; English again afterwards.
class TrayTexts : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(AppTranslation().SelectLanguage("en")); }
    void TearDown() override { AppTranslation().SelectLanguage("en"); }
};

TEST_F(TrayTexts, TooltipNamesTheDevicesShown) {
    auto first = PresenterDevice("/media/anna/PELTO");
    auto second = PresenterDevice("/media/anna/PELTO3", otPara3);
    EXPECT_EQ(TrayHint(Shown({})), "No Pelto connected");
    EXPECT_EQ(TrayHint(Shown({first})), "Pelto connected: Pelto (/media/anna/PELTO/)");
    EXPECT_EQ(TrayHint(Shown({first, second})),
              "Pelto connected: Pelto (/media/anna/PELTO/), Pelto 3 (/media/anna/PELTO3/)");
    // An entry whose device is gone names nothing.
    std::vector<TSessionDevice> withGap = Shown({first});
    // The empty entry comes last, so a separator written before checking for a device would show
    // up as a trailing comma.
    withGap.emplace_back();
    EXPECT_EQ(TrayHint(withGap), "Pelto connected: Pelto (/media/anna/PELTO/)");
}

TEST_F(TrayTexts, DeviceBalloonListsItsUpdatesInWholeSentences) {
    // The last case offers maps, airspace and version in that order, yet the text names version,
    // airspace and maps: the order is fixed and does not depend on which update was offered first.
    const struct {
        const char* Name;
        std::vector<TUpdateType> Offered;
        const char* Text;
    } cases[] = {
        {"one", {utMaps}, "Click here to update items: maps"},
        {"two", {utVersion, utAirspace}, "Click here to update items: version and airspace"},
        {"three",
         {utMaps, utAirspace, utVersion},
         "Click here to update items: version, airspace and maps"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto dev = PresenterDevice("/media/anna/PELTO");
        for (TUpdateType type : c.Offered)
            Offer(*dev, type, {"x"});
        const std::optional<TBalloon> balloon = DeviceUpdatesBalloon(*dev);
        ASSERT_TRUE(balloon);
        // The title and text do not say which device is meant; only the log line carries its name
        // and drive.
        EXPECT_EQ(*balloon, (TBalloon{"Updates for Pelto available", c.Text,
                                      "Balloon: Updates for Pelto available: "
                                      "Pelto (/media/anna/PELTO/)"}));
    }
}

TEST_F(TrayTexts, NoBalloonForADeviceWithoutUpdates) {
    auto dev = PresenterDevice("/media/anna/PELTO");
    // Without an update to announce there is no balloon at all, rather than one with an empty
    // list.
    EXPECT_FALSE(DeviceUpdatesBalloon(*dev));
    // FlarmNet comes with the airspace and is never announced alone.
    Offer(*dev, utFlarm, {"data.fln"});
    EXPECT_FALSE(DeviceUpdatesBalloon(*dev));
}

TEST_F(TrayTexts, MenuOpensAndEndsTheProgram) {
    EXPECT_EQ(TrayOpenText(), "Open Pelto Updater");
    EXPECT_EQ(TrayExitText(), "Exit Pelto Updater");
}

TEST_F(TrayTexts, AppUpdateBalloon) {
    // The title is the same as for a device's updates. The version number appears only in the log
    // line.
    EXPECT_EQ(AppUpdateBalloon("2.4.1"),
              (TBalloon{"Updates for Pelto available", "New Pelto Updater available",
                        "Balloon: Updates for Pelto available: Pelto Updater 2.4.1"}));
}

// The texts shown follow the language chosen; the log stays in English.
TEST_F(TrayTexts, ShownInTheLanguageChosenLoggedInEnglish) {
    ASSERT_TRUE(AppTranslation().SelectLanguage("de"));
    auto dev = PresenterDevice("/media/anna/PELTO");
    Offer(*dev, utVersion);
    Offer(*dev, utMaps, {"alps.map"});
    EXPECT_EQ(TrayHint(Shown({})), "Kein Pelto verbunden");
    EXPECT_EQ(TrayExitText(), "Pelto Updater beenden");
    EXPECT_EQ(TrayHint(Shown({dev})), "Pelto verbunden: Pelto (/media/anna/PELTO/)");
    const std::optional<TBalloon> balloon = DeviceUpdatesBalloon(*dev);
    ASSERT_TRUE(balloon);
    EXPECT_EQ(balloon->Title, "Updates für Pelto verfügbar");
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // text begins with this prefix.
    EXPECT_EQ(balloon->Text.rfind("Hier klicken, um zu aktualisieren: ", 0), 0u) << balloon->Text;
    // Two updates are offered so that the text needs the joining word, which has to be translated
    // as well.
    EXPECT_NE(balloon->Text.find(" und "), std::string::npos) << balloon->Text;
    EXPECT_EQ(balloon->LogLine, "Balloon: Updates for Pelto available: Pelto (/media/anna/PELTO/)");
}

TEST_F(TrayTexts, DrawerShowsExitOnlyWithoutATray) {
    using enum EDrawerItem;
    const std::vector<TDrawerItem> withTray = {
        {Settings, "Settings"}, {Help, "Help"}, {About, "About"}};
    // Exit is expected at the end, after the same three entries, so without a tray the others keep
    // their places.
    std::vector<TDrawerItem> withoutTray = withTray;
    withoutTray.push_back({Exit, "Exit"});
    EXPECT_EQ(DrawerItems(true), withTray);
    EXPECT_EQ(DrawerItems(false), withoutTray);
    ASSERT_TRUE(AppTranslation().SelectLanguage("de"));
    // The language is read when the list is built, so the same call now returns the German
    // captions while the item values stay the same.
    EXPECT_EQ(DrawerItems(false)[1], (TDrawerItem{Help, "Hilfe"}));
    EXPECT_EQ(DrawerItems(false).back(), (TDrawerItem{Exit, "Beenden"}));
}

} // namespace
} // namespace pelto::presenter
