/*
 * Checks the translation catalogues as a set: every .po file of the source tree against the
 * template, the codes of the language manager against those files, and translated format strings
 * against their originals. The codes are taken from the source folder but the texts from the
 * catalogues the build compiled, so a language that was added to the sources and never compiled
 * fails when it is selected.
 */
#include "foundation/AsciiCase.h"
#include "foundation/TrFormat.h"
#include "settings/LanguageManager.h"
#include "settings/Translation.h"
#include "tests/settings/Catalogues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

namespace pelto {
namespace {

const std::string SourceLocale = std::string(PELTO_TEST_DATA_DIR) + "/../../locale";

// The codes of the catalogues the sources hold (locale/<code>.po).
std::vector<std::string> Shipped() {
    // The stem of "sl_SI.po" is "sl_SI", so codes keep the letter case of their file names.
    std::vector<std::string> codes;
    for (const auto& entry : std::filesystem::directory_iterator(SourceLocale))
        if (entry.path().extension() == ".po")
            codes.push_back(entry.path().stem().string());
    // Directory iteration has no defined order; sorting makes failures come out in the same order
    // on every machine.
    std::sort(codes.begin(), codes.end());
    return codes;
}

// The message ids of the template (one line each, as the template keeps them).
std::vector<std::string> TemplateIds() {
    // A template that cannot be opened gives an empty list rather than an error, so callers have
    // to check the size.
    std::ifstream pot(SourceLocale + "/default.pot");
    std::vector<std::string> ids;
    // Requiring at least one character skips the header's empty msgid. The raw string needs its
    // own delimiter because the pattern itself contains )".
    const std::regex entry(R"re(^msgid "(.+)"$)re");
    std::smatch match;
    for (std::string line; std::getline(pot, line);)
        if (std::regex_match(line, match, entry))
            ids.push_back(std::regex_replace(match[1].str(), std::regex(R"(\\")"), "\""));
    return ids;
}

TEST(Catalogues, EveryLanguageTranslatesEveryText) {
    for (const std::string& code : Shipped()) {
        // msgcmp exits with a non-zero status when the catalogue lacks a translation for a message
        // of the template.
        const std::string command =
            "msgcmp '" + SourceLocale + "/" + code + ".po' '" + SourceLocale + "/default.pot'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
}

TEST(Catalogues, EveryLanguageOfTheTableHasOne) {
    TTranslation translation({test::ShippedLocaleFolder()});
    const TLanguageManager manager(translation);
    const std::vector<std::string> shipped = Shipped();
    // Indexes are walked from 1 until the first empty code, so a gap would end the check early.
    for (int index = 1; !manager.CodeToIndex(index).empty(); ++index) {
        const std::string code = manager.CodeToIndex(index);
        EXPECT_NE(std::find(shipped.begin(), shipped.end(), code), shipped.end()) << code;
        // Codes is searched for the lower-case form, while the file lookup above needs the exact
        // spelling.
        EXPECT_NE(std::find(manager.Codes.begin(), manager.Codes.end(), LowerAscii(code)),
                  manager.Codes.end())
            << code;
        EXPECT_TRUE(translation.SelectLanguage(code)) << code;
    }
}

TEST(Catalogues, TranslatedFormatsFitTheirOriginals) {
    const std::vector<std::string> ids = TemplateIds();
    // Without this the loops below would pass without checking a thing if the template were not
    // found or no line matched.
    ASSERT_GT(ids.size(), 50u);
    TTranslation translation({test::ShippedLocaleFolder()});
    for (const std::string& code : Shipped()) {
        ASSERT_TRUE(translation.SelectLanguage(code));
        for (const std::string& id : ids) {
            const std::string text = translation.Translate(id);
            EXPECT_FALSE(text.empty()) << code << ": " << id;
            if (id.find('%') != std::string::npos) {
                EXPECT_TRUE(FormatFits(id, text)) << code << ": " << id << " -> " << text;
            }
        }
    }
}

} // namespace
} // namespace pelto
