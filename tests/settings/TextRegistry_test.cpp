/*
 * Checks that registered texts follow the program's language. Register keeps a design text with a
 * callback and calls it at once with the translation; RetranslateAll calls the callbacks again
 * after a language was selected, which does not happen by itself. The returned id serves to change
 * the text or to forget the element.
 */
#include "settings/TextRegistry.h"

#include "settings/Translation.h"

#include <gtest/gtest.h>

namespace pelto {
namespace {

class TextRegistryTest : public ::testing::Test {
  protected:
    // The language is shared by the process, so it is set before each test and put back after it.
    void SetUp() override { ASSERT_TRUE(AppTranslation().SelectLanguage("en")); }
    void TearDown() override { AppTranslation().SelectLanguage("en"); }
};

TEST_F(TextRegistryTest, ShowsTextsAgainInTheNewLanguage) {
    TTextRegistry registry;
    std::string button, caption;
    registry.Register("Cancel", [&](const std::string& Text) { button = Text; });
    const auto captionId =
        registry.Register("Settings", [&](const std::string& Text) { caption = Text; });
    EXPECT_EQ(button, "Cancel");
    EXPECT_EQ(caption, "Settings");

    ASSERT_TRUE(AppTranslation().SelectLanguage("de"));
    registry.RetranslateAll();
    EXPECT_EQ(button, "Abbrechen");
    EXPECT_EQ(caption, "Einstellungen");

    // A label that shows another design text later keeps following the language.
    registry.SetText(captionId, "Help");
    // SetText translates and shows the new text at once. The registry keeps it in its original
    // wording, so the next language gives "Pomoč".
    EXPECT_EQ(caption, "Hilfe");
    ASSERT_TRUE(AppTranslation().SelectLanguage("sl_SI"));
    registry.RetranslateAll();
    EXPECT_EQ(button, "Prekliči");
    EXPECT_EQ(caption, "Pomoč");
}

TEST_F(TextRegistryTest, ForgottenElementsAreNotTouched) {
    TTextRegistry registry;
    int firstCalls = 0, secondCalls = 0;
    TTextRegistry::TTextId second = 0;
    // This runs first inside Register, while second is still 0 and there is nothing to remove.
    // During RetranslateAll it removes an element whose turn has not come yet, so the registry
    // must stand changes while it goes through its entries.
    registry.Register("Cancel", [&](const std::string&) {
        ++firstCalls;
        registry.Unregister(second); // an element destroyed while the window retranslates
    });
    second = registry.Register("OK", [&](const std::string&) { ++secondCalls; });
    registry.RetranslateAll();
    // Once at registration and once from RetranslateAll.
    EXPECT_EQ(firstCalls, 2);
    EXPECT_EQ(secondCalls, 1); // only at registration
    EXPECT_EQ(registry.Count(), 1u);
    registry.SetText(second, "Help"); // unknown id: nothing
    EXPECT_EQ(secondCalls, 1);
}

} // namespace
} // namespace pelto
