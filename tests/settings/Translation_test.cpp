/*
 * Exercises TTranslation: how a requested code or the locale environment leads to a catalogue
 * folder, which catalogues are refused, and when a text comes back unchanged. The tests read
 * either the catalogues the build compiled or small ones that msgfmt compiles into a temporary
 * folder. Environment variables belong to the whole process, so the tests that change them first
 * create a TScopedLanguageEnvironment, which restores them at the end. The last test works on the
 * shared object behind AppTranslation and leaves it set to English.
 */
#include "settings/Translation.h"

#include "foundation/Translate.h"
#include "tests/settings/Catalogues.h"
#include "tests/support/platform/Environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>
#include <thread>

namespace pelto {
namespace {

using test::CompileCatalogue;
using test::PoEntry;
using test::PoHeader;
using test::ReadFile;
using test::ShippedLocaleFolder;
using test::TempFolder;

// Sets the locale environment variables for one test and puts them back afterwards.
class TScopedLanguageEnvironment {
  public:
    // A variable that is not set stays nullopt, which keeps it apart from one set to an empty
    // string.
    TScopedLanguageEnvironment() {
        for (size_t i = 0; i < std::size(Names); ++i)
            if (const char* value = std::getenv(Names[i]))
                FSaved[i] = value;
    }
    // Runs also when a failed ASSERT returns early from the test, so later tests still see the
    // original environment.
    ~TScopedLanguageEnvironment() {
        for (size_t i = 0; i < std::size(Names); ++i)
            Set(Names[i], FSaved[i]);
    }
    // Saves nothing itself: a guard object must already exist, or the change outlives the test.
    // nullopt removes the variable instead of emptying it.
    static void Set(const char* Name, const std::optional<std::string>& Value) {
        if (Value)
            test::SetVariable(Name, *Value);
        else
            test::UnsetVariable(Name);
    }

    static constexpr const char* Names[] = {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"};

  private:
    // Parallel to Names: the value at index i belongs to the variable Names[i].
    std::optional<std::string> FSaved[std::size(Names)];
};

TEST(Translation, ListsTheShippedCataloguesInLowerCase) {
    TTranslation translation({ShippedLocaleFolder()});
    const std::vector<std::string> codes = translation.ListLanguages();
    EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
    for (const char* code : {"de", "en", "sl_si", "cz", "gr", "ru"})
        EXPECT_NE(std::find(codes.begin(), codes.end(), code), codes.end()) << code;
    // The folder is named sl_SI, but the list must hold only the lower-case form.
    EXPECT_EQ(std::find(codes.begin(), codes.end(), "sl_SI"), codes.end());
}

TEST(Translation, SelectsACatalogueWhateverTheLetterCase) {
    TTranslation translation({ShippedLocaleFolder()});
    const struct {
        const char* Code;
        const char* Folder;
        const char* Cancel;
    } cases[] = {
        {"de", "de", "Abbrechen"},      {"DE", "de", "Abbrechen"}, {"sl_si", "sl_SI", "Prekliči"},
        {"sl_SI", "sl_SI", "Prekliči"}, {"en", "en", "Cancel"},
    };
    // One object serves all cases, so each selection also has to replace the one before it.
    for (const auto& c : cases) {
        EXPECT_TRUE(translation.SelectLanguage(c.Code)) << c.Code;
        // The folder's own spelling is reported, not the requested one: "DE" gives "de" and
        // "sl_si" gives "sl_SI".
        EXPECT_EQ(translation.CurrentLanguage(), c.Folder);
        EXPECT_EQ(translation.Translate("Cancel"), c.Cancel);
        EXPECT_EQ(translation.Translate("not in any catalogue"), "not in any catalogue");
        EXPECT_EQ(translation.Translate(""), ""); // not the catalogue's header
    }
}

TEST(Translation, CodeWithoutCatalogueLeavesTextsUntranslated) {
    TTranslation translation({ShippedLocaleFolder()});
    // Starting from German shows that a failed selection drops the previous language; if it were
    // kept, "Cancel" would still read "Abbrechen".
    ASSERT_TRUE(translation.SelectLanguage("de"));
    // An explicit code must name a catalogue folder itself: "sl" is not widened to sl_SI here,
    // though it is when it comes from the environment. "../locale/de" and "de/../de" would reach a
    // real folder if simply joined to the path, and must fail all the same.
    for (const char* code : {"pt_BR", "sl", "../locale/de", "de/../de", "de/LC_MESSAGES"}) {
        EXPECT_FALSE(translation.SelectLanguage(code)) << code;
        EXPECT_EQ(translation.CurrentLanguage(), "");
        EXPECT_EQ(translation.Translate("Cancel"), "Cancel");
    }
}

TEST(Translation, EmptyCodeFollowsTheEnvironment) {
    TScopedLanguageEnvironment saved;
    using TValue = std::optional<std::string>;
    // The rows fix the precedence. In the third, LC_MESSAGES wins over LANG and de_AT@euro falls
    // back to "de". With "ja:zh:de" the first entry that has a catalogue is taken. LANGUAGE is
    // ignored when the locale is "C" or when no other variable names one.
    const struct {
        TValue LcAll, LcMessages, Lang, Language;
        const char* Folder;
    } cases[] = {
        {"de_DE.UTF-8", {}, {}, {}, "de"},
        {{}, {}, "sl_SI.UTF-8", {}, "sl_SI"},
        {{}, "de_AT@euro", "sl_SI", {}, "de"},
        {"ja_JP.UTF-8", {}, {}, "sl_SI:de", "sl_SI"},
        {"ja_JP.UTF-8", {}, {}, "ja:zh:de", "de"},
        {"ja_JP.UTF-8", {}, {}, {}, ""},
        {"C", {}, {}, "de", ""}, // "C" asks for untranslated texts
        {{}, {}, {}, "de", ""},
        {"C.UTF-8", {}, {}, {}, ""},
    };
    TTranslation translation({ShippedLocaleFolder()});
    for (const auto& c : cases) {
        // All four are written for each row, since a value left by the previous row or by the
        // user's shell could decide the result.
        TScopedLanguageEnvironment::Set("LC_ALL", c.LcAll);
        TScopedLanguageEnvironment::Set("LC_MESSAGES", c.LcMessages);
        TScopedLanguageEnvironment::Set("LANG", c.Lang);
        TScopedLanguageEnvironment::Set("LANGUAGE", c.Language);
        // An empty Folder marks a row where no catalogue may be found, so the selection must
        // return false.
        EXPECT_EQ(translation.SelectLanguage(""), *c.Folder != '\0') << c.Folder;
        EXPECT_EQ(translation.CurrentLanguage(), c.Folder);
    }
}

// Several of the program's catalogue codes are not the system's names for the language.
TEST(Translation, SystemLanguagesReachTheProgramsOwnCodes) {
    TScopedLanguageEnvironment saved;
    TempFolder temp;
    for (const char* code : {"cz", "no", "se", "dk"})
        CompileCatalogue(temp, "locale", code, PoHeader() + PoEntry("Cancel", code));
    // The system's "se" is Northern Sami, while the catalogue "se" is the one for Swedish. So
    // se_NO must find nothing, and se_NO:da_DK must move on to Danish.
    const struct {
        const char* Language;
        const char* Folder;
    } cases[] = {
        {"cs_CZ.UTF-8", "cz"}, {"nb_NO.UTF-8", "no"}, {"nn_NO", "no"},       {"sv_SE.UTF-8", "se"},
        {"da", "dk"},          {"se_NO", ""},         {"se_NO:da_DK", "dk"},
    };
    TTranslation translation({temp.Path() + "/locale"});
    for (const auto& c : cases) {
        TScopedLanguageEnvironment::Set("LC_ALL", std::nullopt);
        TScopedLanguageEnvironment::Set("LC_MESSAGES", std::nullopt);
        // LANGUAGE counts only beside a real locale. The temporary folder has no English
        // catalogue, so this value cannot produce a match of its own.
        TScopedLanguageEnvironment::Set("LANG", "en_US.UTF-8");
        TScopedLanguageEnvironment::Set("LANGUAGE", c.Language);
        EXPECT_EQ(translation.SelectLanguage(""), *c.Folder != '\0') << c.Language;
        EXPECT_EQ(translation.CurrentLanguage(), c.Folder) << c.Language;
    }
}

// A bare system language finds the program's catalogue of that language, whichever of the
// variables names it.
TEST(Translation, BareSystemLanguagesFindTheirCatalogue) {
    TScopedLanguageEnvironment saved;
    const struct {
        const char* Language;
        const char* Folder;
    } cases[] = {
        {"sl", "sl_SI"}, {"pt", "po"}, {"cs", "cz"}, {"el", "gr"},          {"da", "dk"},
        {"sv", "se"},    {"nb", "no"}, {"nn", "no"}, {"pt_BR.UTF-8", "po"}, {"el_GR@euro", "gr"},
    };
    TTranslation translation({ShippedLocaleFolder()});
    for (const char* variable : TScopedLanguageEnvironment::Names) {
        for (const auto& c : cases) {
            // Clears all four so that only the variable under test names the language.
            for (const char* name : TScopedLanguageEnvironment::Names)
                TScopedLanguageEnvironment::Set(name, std::nullopt);
            // LANGUAGE counts only beside a locale other than "C"; this one has no catalogue.
            if (std::strcmp(variable, "LANGUAGE") == 0)
                TScopedLanguageEnvironment::Set("LANG", "ja_JP.UTF-8");
            TScopedLanguageEnvironment::Set(variable, std::string(c.Language));
            EXPECT_TRUE(translation.SelectLanguage("")) << variable << "=" << c.Language;
            EXPECT_EQ(translation.CurrentLanguage(), c.Folder) << variable << "=" << c.Language;
        }
    }
}

TEST(Translation, ConvertsCataloguesInOtherCharacterSets) {
    TempFolder temp;
    // The header is written out because PoHeader always declares UTF-8. Byte 0xE8 is "č" in
    // ISO-8859-2, and the text must come back as UTF-8.
    const std::string po = "msgid \"\"\nmsgstr \"\"\n"
                           "\"Content-Type: text/plain; charset=ISO-8859-2\\n\"\n\n" +
                           PoEntry("Cancel", "Prekli\xE8i");
    CompileCatalogue(temp, "locale", "sl", po);
    TTranslation translation({temp.Path() + "/locale"});
    ASSERT_TRUE(translation.SelectLanguage("sl"));
    EXPECT_EQ(translation.Translate("Cancel"), "Prekliči");
}

// Overwrites the 32-bit word at Offset of a little-endian catalogue.
void PatchWord(std::string& Data, size_t Offset, uint32_t Value) {
    // memcpy allows offsets that are not aligned. The offset is not checked: four bytes must exist
    // there.
    std::memcpy(Data.data() + Offset, &Value, 4);
}

uint32_t WordAt(const std::string& Data, size_t Offset) {
    uint32_t value = 0;
    std::memcpy(&value, Data.data() + Offset, 4);
    return value;
}

// Catalogues that nobody here wrote: each must be refused without harm, and a sound one
// for the same code further down the search path must still be found.
TEST(Translation, RefusesBrokenCatalogues) {
    TempFolder temp;
    const std::string good = ReadFile(ShippedLocaleFolder() + "/de/LC_MESSAGES/default.mo");
    ASSERT_GT(good.size(), 100u);
    // Reading the magic number correctly also shows that this machine's byte order matches the
    // file's, which PatchWord and WordAt depend on.
    ASSERT_EQ(WordAt(good, 0), 0x950412deu);
    // In the header of a .mo file, byte 8 holds the message count, 12 and 16 the offsets of the
    // original and translation tables, 20 the hash table's size and 24 its offset.
    const uint32_t originals = WordAt(good, 12), translations = WordAt(good, 16);
    const uint32_t hashOffset = WordAt(good, 24);

    // Changes one word in a copy of a sound catalogue, so that this word alone can be the reason
    // for a refusal.
    const auto patched = [&](size_t Offset, uint32_t Value) {
        std::string data = good;
        PatchWord(data, Offset, Value);
        return data;
    };
    const auto header = [&](const std::string& Extra) {
        return PoHeader(Extra) + PoEntry("Cancel", "Abbrechen");
    };
    // A table entry is 8 bytes, length then offset: originals + 12 is the offset of the second
    // string, translations + 8 the length of the second translation. Adding a length of 0xFFFFFFFF
    // to an offset of 1000 in 32 bits wraps to 999, and 0x40000000 messages of 8 bytes wrap to 0,
    // so careless bounds checks would pass. The header alone is 28 bytes, seven words. The nested
    // parentheses would exhaust the stack of a parser that recurses without a limit.
    const struct {
        const char* Name;
        std::string Mo;
        std::string Po; // compiled by msgfmt instead when set
    } cases[] = {
        {"empty", "", ""},
        {"bad magic", patched(0, 0x12345678), ""},
        {"header only", good.substr(0, 28), ""},
        {"truncated", good.substr(0, good.size() / 2), ""},
        {"string beyond the end", patched(originals + 12, 0xFFFFFFF0u), ""},
        {"length wrapping around", patched(translations + 8, 0xFFFFFFFFu), ""},
        {"table beyond the end", patched(16, 0x7FFFFFF0u), ""},
        {"huge message count", patched(8, 0x40000000u), ""},
        {"hash size 2", patched(20, 2), ""},
        {"hash entry beyond the messages", patched(hashOffset, 0x7FFFu), ""},
        {"no character set", "",
         "msgid \"\"\nmsgstr \"Language: de\\n\"\n\n" + PoEntry("Cancel", "Abbrechen")},
        {"unknown character set", "",
         "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=X-NONSENSE\\n\"\n\n" +
             PoEntry("Cancel", "Abbrechen")},
        {"deep plural rule", "",
         header("\"Plural-Forms: nplurals=2; plural=" + std::string(100000, '(') + "n" +
                std::string(100000, ')') + ";\\n\"\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TempFolder broken;
        if (c.Po.empty())
            broken.WriteFile("de/LC_MESSAGES/default.mo", c.Mo);
        else
            CompileCatalogue(broken, "", "de", c.Po);

        TTranslation alone({broken.Path()});
        // Listing goes by the presence of the file, so a catalogue that cannot be loaded is still
        // listed.
        EXPECT_EQ(alone.ListLanguages(), std::vector<std::string>{"de"});
        EXPECT_FALSE(alone.SelectLanguage("de"));
        EXPECT_EQ(alone.Translate("Cancel"), "Cancel");

        // The broken folder comes first, so success means the search went on after the refusal.
        TTranslation withFallback({broken.Path(), ShippedLocaleFolder()});
        EXPECT_TRUE(withFallback.SelectLanguage("de"));
        EXPECT_EQ(withFallback.Translate("Cancel"), "Abbrechen");
    }
}

// The reader falls back to the English plural rule; the messages themselves are fine.
TEST(Translation, UnreadablePluralRuleIsHarmless) {
    TempFolder temp;
    // Unlike the deeply nested rule above, which gets the whole catalogue refused, this one is
    // merely bad syntax.
    CompileCatalogue(temp, "locale", "de",
                     PoHeader("\"Plural-Forms: nplurals=2; plural=n ? ? );\\n\"\n") +
                         PoEntry("Cancel", "Abbrechen"));
    TTranslation translation({temp.Path() + "/locale"});
    ASSERT_TRUE(translation.SelectLanguage("de"));
    EXPECT_EQ(translation.Translate("Cancel"), "Abbrechen");
}

TEST(Translation, FoldersWithoutACatalogueAreNotLanguages) {
    // Three near misses: another file name, no LC_MESSAGES folder, and a .mo file directly in the
    // locale folder. The search path also names a folder that does not exist, which must be
    // skipped quietly.
    TempFolder temp;
    temp.WriteFile("locale/fr/LC_MESSAGES/other.mo", "x");
    temp.WriteFile("locale/it/readme.txt", "x");
    temp.WriteFile("locale/de.mo", "x");
    TTranslation translation({temp.Path() + "/locale", temp.Path() + "/missing"});
    EXPECT_TRUE(translation.ListLanguages().empty());
    EXPECT_FALSE(translation.SelectLanguage("fr"));
}

TEST(Translation, TranslatesWhileAnotherThreadSwitchesLanguages) {
    TTranslation translation({ShippedLocaleFolder()});
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done) {
            const std::string text = translation.Translate("Cancel");
            // "Cancel" is allowed because the reader may run before the first selection. A failed
            // ASSERT leaves only this lambda and so ends the reader; the main thread carries on.
            ASSERT_TRUE(text == "Cancel" || text == "Abbrechen" || text == "Prekliči") << text;
        }
    });
    for (int i = 0; i < 50; ++i)
        translation.SelectLanguage(i % 2 ? "de" : "sl_SI");
    // Must come before join, because the reader loops until it sees the flag.
    done = true;
    reader.join();
}

// The program's own facility finds the build's catalogues from the program's folder and
// is what Tr translates with.
TEST(Translation, AppTranslationServesTr) {
    TTranslation& app = AppTranslation();
    const std::vector<std::string> codes = app.ListLanguages();
    EXPECT_NE(std::find(codes.begin(), codes.end(), "sl_si"), codes.end());
    // German goes first because the English text equals the message id and alone would not prove
    // that Tr uses a catalogue.
    ASSERT_TRUE(app.SelectLanguage("de"));
    EXPECT_EQ(Tr("Cancel"), "Abbrechen");
    ASSERT_TRUE(app.SelectLanguage("en"));
    EXPECT_EQ(Tr("Cancel"), "Cancel");
}

} // namespace
} // namespace pelto
