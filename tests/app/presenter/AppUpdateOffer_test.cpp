/*
 * Checks the rule for installing the updater's own new version unasked, and the texts shown around
 * it. The texts follow the language held by AppTranslation(), which outlives a single test, so the
 * fixture selects English before each test and again afterwards. The German test relies on that:
 * TearDown also runs when a fatal assertion ends the test early.
 */
#include "app/presenter/AppUpdateOffer.h"

#include "settings/Translation.h"

#include <gtest/gtest.h>

#include <ostream>

namespace pelto::presenter {

// Google Test finds this by argument-dependent lookup, so it has to stand in the namespace of
// TManualUpdateTexts. Inside the unnamed namespace below it would not be found, and a failed
// comparison would not print the texts in this form.
void PrintTo(const TManualUpdateTexts& Texts, std::ostream* Out) {
    *Out << '{' << Texts.Title << " | " << Texts.Available << " | " << Texts.Problem << " | "
         << Texts.How << " | " << Texts.Command << '}';
}

namespace {

constexpr char Command[] = "sudo apt update && sudo apt install pelto-updater";

class AppUpdateOffer : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(AppTranslation().SelectLanguage("en")); }
    void TearDown() override { AppTranslation().SelectLanguage("en"); }
};

// Right after an install the program starts once more: it must not install again unasked.
TEST_F(AppUpdateOffer, InstallsUnaskedOnlyWhenChosenAndNotRightAfterAnInstall) {
    EXPECT_TRUE(InstallsAppUpdateUnasked(true, false));
    EXPECT_FALSE(InstallsAppUpdateUnasked(true, true));
    EXPECT_FALSE(InstallsAppUpdateUnasked(false, false));
    EXPECT_FALSE(InstallsAppUpdateUnasked(false, true));
}

TEST_F(AppUpdateOffer, ButtonAndTooltips) {
    EXPECT_EQ(AppUpdateButtonText(), "Update ready");
    // A percent of -1 gives the text without a figure, while 0 is a real value and prints as 0%.
    const std::pair<int, const char*> installing[] = {{-1, "Installing the new version..."},
                                                      {0, "Installing the new version: 0%"},
                                                      {57, "Installing the new version: 57%"}};
    for (const auto& [percent, text] : installing)
        EXPECT_EQ(AppUpdateInstallingText(percent), text) << percent;
    // The package manager's reason is outside input: a percent sign in it stays as it is.
    EXPECT_EQ(AppUpdateFailedText("disk 100% full %s"),
              "The new version was not installed: disk 100% full %s");
    EXPECT_EQ(AppUpdateAdviceText("2.4.1"),
              std::string("Pelto Updater 2.4.1 is available; to install it: ") + Command);
}

TEST_F(AppUpdateOffer, ManualAdviceWithAndWithoutAProblem) {
    const TManualUpdateTexts plain = {"New Pelto Updater available",
                                      "Pelto Updater 2.4.1 is available.", "",
                                      "To install it, run this command in a terminal:", Command};
    EXPECT_EQ(ManualUpdateTexts("2.4.1", ""), plain);
    // Only Problem differs in this copy, so the comparison also proves that a failure leaves the
    // other four parts unchanged.
    TManualUpdateTexts failed = plain;
    failed.Problem = "The new version was not installed: not authorized";
    EXPECT_EQ(ManualUpdateTexts("2.4.1", "not authorized"), failed);
}

// Translated for the user, but the command is the system's and never translated.
TEST_F(AppUpdateOffer, TranslatedAroundAnUntranslatedCommand) {
    ASSERT_TRUE(AppTranslation().SelectLanguage("de"));
    const TManualUpdateTexts texts = ManualUpdateTexts("2.4.1", "");
    EXPECT_EQ(texts.How, "Zur Installation diesen Befehl in einem Terminal ausführen:");
    EXPECT_EQ(texts.Command, Command);
    EXPECT_EQ(AppUpdateInstallingText(5), "Die neue Version wird installiert: 5%");
    // Only the command is looked for, so the German wording around it can change without breaking
    // this test.
    EXPECT_NE(AppUpdateAdviceText("2.4.1").find(Command), std::string::npos);
}

} // namespace
} // namespace pelto::presenter
