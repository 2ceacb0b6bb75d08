#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace pelto {

// Translates texts through GNU gettext catalogues of the domain "default", found as
// <folder>/<code>/LC_MESSAGES/default.mo below any of its locale folders. Catalogues are
// data from files: broken ones are refused and leave the texts untranslated. Translate
// may be called from any thread.
class TTranslation {
  public:
    explicit TTranslation(std::vector<std::string> LocaleFolders);
    ~TTranslation();
    TTranslation(const TTranslation&) = delete;
    TTranslation& operator=(const TTranslation&) = delete;

    // The codes that have a catalogue, in lower case, sorted, each once.
    std::vector<std::string> ListLanguages() const;

    // Makes the catalogue of Code current; the letter case of Code does not matter. The
    // empty code selects the system's language. Without a usable catalogue the texts stay
    // untranslated and the answer is false.
    bool SelectLanguage(std::string_view Code);

    // The folder name of the catalogue in effect; empty while texts are untranslated.
    std::string CurrentLanguage() const;

    // The translation of Text in the current language, or Text itself.
    std::string Translate(std::string_view Text) const;

  private:
    struct TCatalogue;

    std::shared_ptr<const TCatalogue> FindCatalogue(std::string_view Code) const;
    std::shared_ptr<const TCatalogue> Current() const;

    std::vector<std::string> FLocaleFolders;
    mutable std::mutex FLock;
    std::shared_ptr<const TCatalogue> FCatalogue;
};

// The program's facility over the catalogues of DefaultLocaleFolders. Made on first use,
// which also makes it the one that Tr translates with.
TTranslation& AppTranslation();

} // namespace pelto
