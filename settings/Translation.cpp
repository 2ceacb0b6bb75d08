/*
 * Catalogue folders are scanned on disk at every language choice, and the matching file is
 * size-checked, validated and loaded into a gettext facet. SelectLanguage does that work without
 * the lock, then swaps the shared pointer FCatalogue under it. Translate takes its own copy of
 * that pointer, so a language change in another thread cannot pull the catalogue away during a
 * lookup. AppTranslation creates the program-wide instance and hooks it into the foundation's
 * translate function.
 */
#include "settings/Translation.h"

#include "foundation/AsciiCase.h"
#include "foundation/FileUtils.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "foundation/Translate.h"
#include "foundation/Utf8Path.h"
#include "settings/LocaleFolders.h"
#include "settings/MoCatalogue.h"
#include "settings/platform/SystemLanguage.h"

#include <algorithm>
#include <boost/locale/gnu_gettext.hpp>
#include <boost/locale/message.hpp>
#include <filesystem>
#include <fstream>
#include <locale>
#include <utility>

namespace pelto {
namespace fs = std::filesystem;

// One loaded catalogue. It is filled in by FindCatalogue and shared as const from then on, so
// lookups need no lock.
struct TTranslation::TCatalogue {
    std::string Code;
    std::locale Holder; // owns the facet
    // Points into Holder and is valid only as long as Holder lives.
    const boost::locale::message_format<char>* Facet = nullptr;
    int Domain = -1;
};

namespace {

using TCatalogueFacet = boost::locale::message_format<char>;

std::string CatalogueFile(const std::string& Folder, const std::string& Code) {
    return Folder + "/" + Code + "/LC_MESSAGES/" + CatalogueDomain + ".mo";
}

// The sub-folder names of Folder that hold a catalogue.
std::vector<std::string> CatalogueFolders(const std::string& Folder) {
    std::vector<std::string> names;
    std::error_code error;
    // The error_code overloads make a missing or unreadable folder end the loop instead of
    // throwing, so a locale folder that does not exist simply adds no names.
    for (fs::directory_iterator entry(Folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (FileExists(CatalogueFile(Folder, name)))
            names.push_back(name);
    }
    return names;
}

bool ReadCatalogue(const std::string& FileName, std::vector<char>& Data) {
    const int64_t size = FileSizeOf(FileName);
    // The size is checked before the buffer is allocated, so an empty or oversized file costs no
    // memory.
    if (size <= 0 || static_cast<uint64_t>(size) > MaxMoCatalogueSize)
        return false;
    std::ifstream file(PathFromUtf8(FileName), std::ios::binary);
    Data.resize(static_cast<size_t>(size));
    if (!file.read(Data.data(), size) || file.gcount() != size)
        return false;
    // The bytes are validated before the gettext library parses them. After a false result Data
    // may hold partial content and must not be used.
    return IsSoundMoCatalogue(std::string_view(Data.data(), Data.size()));
}

// "de_DE.UTF-8@euro" gives "de_DE" and "de".
// The program's own catalogue codes for languages whose system name differs (ISO 639).
constexpr std::pair<std::string_view, std::string_view> OwnCodes[] = {
    {"cs", "cz"}, {"pt", "po"}, {"el", "gr"}, {"da", "dk"},
    {"sv", "se"}, {"nb", "no"}, {"nn", "no"},
};

// The language part of a code or locale name: "sl" of "sl_SI".
std::string_view LanguageOf(std::string_view Name) {
    return Name.substr(0, Name.find('_'));
}

// Codes to try, best first, for a system locale name such as "cs_CZ.UTF-8": the name, its
// language, the program's own code for that language, and then any catalogue of that
// language for a region (a bare "sl" finds "sl_SI"). A system's "se" is Northern Sami,
// never the program's Swedish.
std::vector<std::string> CodesOfLocaleName(std::string_view Name,
                                           const std::vector<std::string>& Catalogues) {
    // Cuts encoding and modifier: "de_DE.UTF-8@euro" becomes "de_DE".
    Name = Name.substr(0, Name.find_first_of(".@"));
    std::vector<std::string> codes;
    if (Name.empty())
        return codes;
    const std::string_view language = LanguageOf(Name);
    const auto own =
        std::find_if(std::begin(OwnCodes), std::end(OwnCodes),
                     [language](const auto& entry) { return entry.first == language; });
    // Only the system's own "se" stops here. "sv_SE" has the language "sv" and goes on to give
    // "sv_SE", "sv" and "se".
    if (SameTextAscii(language, "se"))
        return codes;
    codes.emplace_back(Name);
    if (!language.empty() && language.size() < Name.size())
        codes.emplace_back(language);
    const std::string_view ownLanguage = own != std::end(OwnCodes) ? own->second : language;
    if (ownLanguage != language)
        codes.emplace_back(ownLanguage);
    // The size test leaves out the bare language code, which is already in the list. For "cs_CZ"
    // the codes so far are "cs_CZ", "cs" and "cz", and only catalogues such as "cz_xx" are added
    // here.
    for (const std::string& catalogue : Catalogues)
        if (catalogue.size() > ownLanguage.size() &&
            SameTextAscii(LanguageOf(catalogue), ownLanguage))
            codes.push_back(catalogue);
    return codes;
}

// A plain function, because the hook is set from a function pointer.
std::string TranslateWithApp(std::string_view Text) {
    return AppTranslation().Translate(Text);
}

} // namespace

TTranslation::TTranslation(std::vector<std::string> LocaleFolders)
    : FLocaleFolders(std::move(LocaleFolders)) {}

TTranslation::~TTranslation() = default;

std::vector<std::string> TTranslation::ListLanguages() const {
    std::vector<std::string> codes;
    for (const std::string& folder : FLocaleFolders)
        for (const std::string& name : CatalogueFolders(folder))
            codes.push_back(LowerAscii(name));
    std::sort(codes.begin(), codes.end());
    // unique drops only neighbours, hence the sort before it. "de" in one folder and "DE" in
    // another end up as one entry.
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return codes;
}

std::shared_ptr<const TTranslation::TCatalogue>
TTranslation::FindCatalogue(std::string_view Code) const {
    // Only folders that exist are candidates: a code from a settings file never becomes
    // part of a path.
    for (const std::string& folder : FLocaleFolders) {
        // Earlier locale folders win. A match that is refused does not end the search, so a sound
        // catalogue of the same code in a later folder is still found.
        for (const std::string& name : CatalogueFolders(folder)) {
            std::vector<char> data;
            if (!SameTextAscii(name, Code) || !ReadCatalogue(CatalogueFile(folder, name), data))
                continue;
            boost::locale::gnu_gettext::messages_info info;
            info.language = name;
            info.encoding = "UTF-8";
            info.paths = {folder};
            info.domains = {boost::locale::gnu_gettext::messages_info::domain(CatalogueDomain)};
            // Hands the library the bytes already validated, whatever file name it asks for, so
            // the content parsed is the content checked. The lambda refers to data, which outlives
            // the facet's creation below.
            info.callback = [&data](const std::string&, const std::string&) { return data; };
            try {
                auto catalogue = std::make_shared<TCatalogue>();
                catalogue->Code = name;
                TCatalogueFacet* facet =
                    boost::locale::gnu_gettext::create_messages_facet<char>(info);
                // The locale takes ownership of the new facet and deletes it with its last copy,
                // so nothing here may delete it.
                catalogue->Holder = std::locale(std::locale::classic(), facet);
                catalogue->Facet = facet;
                catalogue->Domain = facet->domain(CatalogueDomain);
                // A negative index means that the facet does not have the domain; the search then
                // continues.
                if (catalogue->Domain >= 0)
                    return catalogue;
            } catch (const std::exception& error) {
                // Character set unknown, text not in it, plural rule unreadable: refused.
                WriteLog(
                    Format("Catalogue %s refused: %s", CatalogueFile(folder, name), error.what()));
            }
        }
    }
    return nullptr;
}

bool TTranslation::SelectLanguage(std::string_view Code) {
    std::shared_ptr<const TCatalogue> catalogue;
    if (!Code.empty()) {
        // An explicit code must match a folder name apart from letter case; the fallbacks of
        // CodesOfLocaleName serve only the system's language.
        catalogue = FindCatalogue(Code);
    } else {
        const std::vector<std::string> catalogues = ListLanguages();
        // The first system language with a usable catalogue wins, even if only a fallback code
        // found it. The inner break leaves just the code loop, so the outer one tests again.
        for (const std::string& name : platform::SystemLanguageNames()) {
            for (const std::string& code : CodesOfLocaleName(name, catalogues))
                if ((catalogue = FindCatalogue(code)))
                    break;
            if (catalogue)
                break;
        }
    }
    std::lock_guard lock(FLock);
    // Assigned even when nothing was found: a failed choice drops the previous language too.
    FCatalogue = catalogue;
    return FCatalogue != nullptr;
}

std::shared_ptr<const TTranslation::TCatalogue> TTranslation::Current() const {
    std::lock_guard lock(FLock);
    return FCatalogue;
}

std::string TTranslation::CurrentLanguage() const {
    const auto catalogue = Current();
    return catalogue ? catalogue->Code : std::string();
}

std::string TTranslation::Translate(std::string_view Text) const {
    const auto catalogue = Current();
    // The empty text would find the catalogue's header.
    if (!catalogue || Text.empty())
        return std::string(Text);
    const std::string key(Text);
    try {
        // The local shared pointer keeps the returned text alive until it is copied. The key is a
        // std::string because the facet needs a terminating null, which a string_view does not
        // promise. An untranslated or empty entry gives the key back.
        const char* translated = catalogue->Facet->get(catalogue->Domain, nullptr, key.c_str());
        return translated && *translated ? std::string(translated) : key;
    } catch (const std::exception& error) {
        WriteLog(Format("Translation of \"%s\" failed: %s", key, error.what()));
        return key;
    }
}

TTranslation& AppTranslation() {
    // Never destroyed: worker threads may still translate while the program ends.
    static TTranslation* const translation = new TTranslation(DefaultLocaleFolders());
    // Static initialisation runs this once, after the instance exists, so the hook never precedes
    // what it uses.
    static const bool hooked = (SetTranslateHook(&TranslateWithApp), true);
    (void)hooked;
    return *translation;
}

} // namespace pelto
