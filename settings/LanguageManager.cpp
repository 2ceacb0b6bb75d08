#include "settings/LanguageManager.h"

#include "foundation/AsciiCase.h"
#include "foundation/Translate.h"
#include "settings/Translation.h"

#include <array>

namespace pelto {
namespace {

struct TLanguage {
    std::string_view Code;
    std::string_view NativeName;
};

// Index = position + 1. Several codes are not ISO 639 ones (cz, po, gr, dk, se): they are
// the names of the catalogue folders.
constexpr std::array<TLanguage, 20> Languages{{
    {"en", "English"},  {"sl_SI", "Slovenščina"}, {"de", "Deutsch"},    {"it", "Italiano"},
    {"fr", "Français"}, {"es", "Espanol"},        {"nl", "Nederlands"}, {"cz", "Cestina"},
    {"pl", "Polski"},   {"hu", "Magyar"},         {"po", "Portugues"},  {"gr", "Ellinika"},
    {"dk", "Dansk"},    {"se", "Svenska"},        {"fi", "Suomi"},      {"no", "Norsk"},
    {"hr", "Hrvatski"}, {"bg", "Bulgarian"},      {"ro", "Romana"},     {"ru", "Russkiy"},
}};

// Null until set, and again after being cleared, so callers must be ready for null.
TLanguageManager* appLanguageManager = nullptr;

} // namespace

TLanguageManager::TLanguageManager() : TLanguageManager(AppTranslation()) {}

TLanguageManager::TLanguageManager(const TTranslation& Translation)
    : Codes(Translation.ListLanguages()) {
    // The extra entry shifts the catalogue codes by one; positions in Codes are unrelated to the
    // numbers of IndexOfCode.
    Codes.insert(Codes.begin(), std::string());
}

std::string TLanguageManager::NativeName(std::string_view Code) const {
    const int index = IndexOfCode(Code);
    // "DE" has index 3 and so reads entry 2, "Deutsch". The empty code is in no entry, gets 0 and
    // shows as the default.
    return index > 0 ? std::string(Languages[index - 1].NativeName) : Tr("<Default>");
}

std::string TLanguageManager::Code(std::string_view NativeName) const {
    for (const TLanguage& language : Languages)
        if (SameTextAscii(language.NativeName, NativeName))
            return std::string(language.Code);
    return {};
}

int TLanguageManager::IndexOfCode(std::string_view Code) const {
    for (size_t i = 0; i < Languages.size(); ++i)
        if (SameTextAscii(Languages[i].Code, Code))
            return static_cast<int>(i) + 1;
    return 0;
}

std::string TLanguageManager::CodeToIndex(int ID) const {
    // Takes a position and gives the code, the reverse of IndexOfCode: 4 gives "it", and 0 or 21
    // gives an empty text.
    if (ID < 1 || ID > static_cast<int>(Languages.size()))
        return {};
    return std::string(Languages[ID - 1].Code);
}

TLanguageManager* AppLanguageManager() {
    return appLanguageManager;
}

void SetAppLanguageManager(TLanguageManager* Manager) {
    appLanguageManager = Manager;
}

} // namespace pelto
