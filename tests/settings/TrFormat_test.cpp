/*
 * Checks that a translated format is used only if it suits the arguments of the original. The
 * suite compiles a small catalogue and hooks it into Tr, so that TrFormat finds translations that
 * fit and others that do not; for the latter it must format with the original text. FormatFits,
 * which compares two formats, is also tested directly, without the catalogue.
 */
#include "foundation/TrFormat.h"

#include "settings/Translation.h"
#include "tests/settings/Catalogues.h"

#include <gtest/gtest.h>

namespace pelto {
namespace {

using test::CompileCatalogue;
using test::PoEntry;
using test::PoHeader;

// Tr goes through a catalogue compiled here, without msgfmt's format checks, so that it
// can hold translations that do not fit their formats.
class TrFormatTest : public ::testing::Test {
  protected:
    // Runs once for the suite. The catalogue must be compiled before TTranslation selects "xx",
    // and the hook comes last because it uses Catalogue.
    static void SetUpTestSuite() {
        Temp = new test::TempFolder();
        std::string po = PoHeader();
        for (const auto& [original, translated] : Translations)
            po += PoEntry(original, translated);
        CompileCatalogue(*Temp, "locale", "xx", po);
        Catalogue = new TTranslation({Temp->Path() + "/locale"});
        ASSERT_TRUE(Catalogue->SelectLanguage("xx"));
        SetTranslateHook([](std::string_view Text) { return Catalogue->Translate(Text); });
    }
    static void TearDownTestSuite() {
        // The hook goes first: its function reads Catalogue, which is deleted next.
        SetTranslateHook(nullptr);
        delete Catalogue;
        delete Temp;
    }

    // The first five translations fit and the others do not. The originals must differ from one
    // another, as msgfmt refuses a message defined twice.
    static inline const std::pair<const char*, const char*> Translations[] = {
        {"%d new files", "%d neue Dateien"},
        {"New %s available", "Na voljo je nov %s"},
        {"%s of %d", "%2$d von %1$s"},
        {"%d%% done", "%d %% fertig"},
        {"%d items", "%ld Elemente"},
        {"%d other", "%s andere"},
        {"%d more", "%d mehr %d"},
        {"%s more", "%s %s"},
        {"%d written", "%n geschrieben"},
        {"%d wide", "%999999999d breit"},
        {"%d star", "%*d Stern"},
        {"%s dangling", "%s baumelnd %"},
        {"%s mixed", "%1$s gemischt %s"},
        {"%d unknown", "%q unbekannt"},
        {"%d pointer", "%p Zeiger"},
        {"%s zero", "%0$s Null"},
        {"%d float", "%f Zahl"},
    };
    static inline test::TempFolder* Temp = nullptr;
    static inline TTranslation* Catalogue = nullptr;
};

TEST_F(TrFormatTest, UsesTranslationsThatFit) {
    EXPECT_EQ(TrFormat("%d new files", 3), "3 neue Dateien");
    EXPECT_EQ(TrFormat("New %s available", "Pelto Updater"), "Na voljo je nov Pelto Updater");
    // The translation takes its arguments by number, so the second one, 7, is printed first.
    EXPECT_EQ(TrFormat("%s of %d", "maps", 7), "7 von maps");
    EXPECT_EQ(TrFormat("%d%% done", 40), "40 % fertig");
    // "%ld" for "%d" counts as fitting, since both print an integer.
    EXPECT_EQ(TrFormat("%d items", 5), "5 Elemente");
    // The catalogue has no entry for this text, so it is formatted as it stands.
    EXPECT_EQ(TrFormat("%d untranslated", 5), "5 untranslated");
}

// Other, more or unsafe conversions than the original: the original format is used.
TEST_F(TrFormatTest, FallsBackWhenTheTranslationDoesNotFit) {
    // "%s" would take the number 2 for the address of a string.
    EXPECT_EQ(TrFormat("%d other", 2), "2 other");
    EXPECT_EQ(TrFormat("%d more", 2), "2 more");
    EXPECT_EQ(TrFormat("%s more", "x"), "x more");
    // "%n" prints nothing but writes to memory through its argument.
    EXPECT_EQ(TrFormat("%d written", 2), "2 written");
    EXPECT_EQ(TrFormat("%d wide", 2), "2 wide");
    // The star takes its width from an additional argument, which the caller never passed.
    EXPECT_EQ(TrFormat("%d star", 2), "2 star");
    // The lone percent sign at the end begins a conversion that is never completed.
    EXPECT_EQ(TrFormat("%s dangling", "x"), "x dangling");
    // Numbered and unnumbered arguments may not be mixed in one format.
    EXPECT_EQ(TrFormat("%s mixed", "x"), "x mixed");
    EXPECT_EQ(TrFormat("%d unknown", 2), "2 unknown");
    EXPECT_EQ(TrFormat("%d pointer", 2), "2 pointer");
    // Argument numbers start at 1, so "%0$s" names none.
    EXPECT_EQ(TrFormat("%s zero", "x"), "x zero");
    EXPECT_EQ(TrFormat("%d float", 2), "2 float");
}

TEST(FormatFits, ComparesConversionsByArgument) {
    // Order, flags and small widths may differ, and "%x" may stand for "%d", but the arguments
    // used must exist and be of a matching kind. "%5$d" asks for a fifth argument where there is
    // one. A width of 8 is accepted, while 65 is refused both as width and as precision.
    const struct {
        const char* Original;
        const char* Translated;
        bool Fits;
    } cases[] = {
        {"%s %s (%d %s)", "%s %s (%d %s)", true},
        {"%s %s (%d %s)", "%4$s%3$d %2$s %1$s", true},
        {"%s - %d / %d", "%s - %d", true}, // leaving an argument out is harmless
        {"%.1f KB/s", "%.2f KB/s", true},
        {"%5d", "%-8d", true},
        {"%d", "%x", true},
        {"%d", "%c", false},
        {"%d", "%65d", false},
        {"%d", "%.65d", false},
        {"%d", "%5$d", false},
        {"no conversions", "keine %s", false},
        {"100%%", "100 %%", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFits(c.Original, c.Translated), c.Fits)
            << c.Original << " -> " << c.Translated;
}

} // namespace
} // namespace pelto
