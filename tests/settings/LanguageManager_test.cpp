/*
 * Checks the table of languages and the list of catalogues that TLanguageManager joins. The table
 * links an index, a code and a native name; Codes lists the catalogues found in the folders of the
 * TTranslation, even those the table does not know. A settings dialog goes from a code to a name
 * and back, so the tests follow that round trip, including codes that end up as the default.
 */
#include "settings/LanguageManager.h"

#include "settings/Translation.h"
#include "tests/settings/Catalogues.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace pelto {
namespace {

TEST(LanguageManager, LooksUpTheTableIgnoringLetterCase) {
    // The table must answer without a single catalogue folder.
    const TLanguageManager manager(TTranslation({}));
    // Indexes count from 1 and 0 means "not in the table", as for pt_BR. The last entry is 20, so
    // 21 has no code.
    EXPECT_EQ(manager.IndexOfCode("en"), 1);
    EXPECT_EQ(manager.IndexOfCode("sl_si"), 2);
    EXPECT_EQ(manager.IndexOfCode("RU"), 20);
    EXPECT_EQ(manager.IndexOfCode("pt_BR"), 0);
    EXPECT_EQ(manager.IndexOfCode(""), 0);

    EXPECT_EQ(manager.CodeToIndex(2), "sl_SI");
    EXPECT_EQ(manager.CodeToIndex(20), "ru");
    for (int outside : {0, 21, -1})
        EXPECT_EQ(manager.CodeToIndex(outside), "") << outside;

    EXPECT_EQ(manager.NativeName("SL_SI"), "Slovenščina");
    EXPECT_EQ(manager.NativeName("fr"), "Français");
    EXPECT_EQ(manager.Code("deutsch"), "de");
    EXPECT_EQ(manager.Code("slovenščina"), "sl_SI");
    // The default entry and an unknown name both give the empty code.
    EXPECT_EQ(manager.Code("<Default>"), "");
    EXPECT_EQ(manager.Code("Klingon"), "");
}

TEST(LanguageManager, CodesAreTheCataloguesAfterTheEmptyCode) {
    test::TempFolder temp;
    // "x" is no valid catalogue: a file in the right place is enough to be listed.
    for (const char* code : {"sl_SI", "pt_BR", "de"})
        temp.WriteFile(std::string("locale/") + code + "/LC_MESSAGES/default.mo", "x");
    const TLanguageManager manager(TTranslation({temp.Path() + "/locale"}));
    // The empty code comes first, then the others sorted and in lower case.
    EXPECT_EQ(manager.Codes, (std::vector<std::string>{"", "de", "pt_br", "sl_si"}));

    // What the settings dialog shows for each code, and what choosing it stores.
    const struct {
        const char* Code;
        const char* Shown;
        const char* Stored;
    } cases[] = {
        {"", "<Default>", ""},
        {"de", "Deutsch", "de"},
        {"pt_br", "<Default>", ""},
        {"sl_si", "Slovenščina", "sl_SI"},
    };
    // For "sl_si" the name is "Slovenščina", which is stored as "sl_SI", the table's spelling.
    // "pt_br" has a catalogue but no table entry, so it shows as the default and choosing it
    // stores the empty code.
    for (const auto& c : cases) {
        EXPECT_EQ(manager.NativeName(c.Code), c.Shown);
        EXPECT_EQ(manager.Code(manager.NativeName(c.Code)), c.Stored);
    }
}

TEST(LanguageManager, NoCataloguesLeaveOnlyTheEmptyCode) {
    const TLanguageManager manager(TTranslation({"/nonexistent/locale"}));
    EXPECT_EQ(manager.Codes, std::vector<std::string>{""});
}

TEST(LanguageManager, DefaultNameIsShownInTheCurrentLanguage) {
    const TLanguageManager manager; // the program's own catalogues
    ASSERT_FALSE(manager.Codes.empty());
    EXPECT_EQ(manager.Codes.front(), "");
    for (const char* code : {"de", "en", "sl_si"})
        EXPECT_NE(std::find(manager.Codes.begin(), manager.Codes.end(), code), manager.Codes.end());
    // The manager is not built again: the default name is translated at the moment it is asked
    // for, and Code() must recognise it in that language too.
    ASSERT_TRUE(AppTranslation().SelectLanguage("de"));
    EXPECT_EQ(manager.NativeName("pt_br"), "<Standard>");
    EXPECT_EQ(manager.Code("<Standard>"), "");
    ASSERT_TRUE(AppTranslation().SelectLanguage("sl_SI"));
    EXPECT_EQ(manager.NativeName(""), "<Privzeto>");
    // The program's translation is shared by the whole process, so English is put back for the
    // tests that follow.
    AppTranslation().SelectLanguage("en");
}

} // namespace
} // namespace pelto
