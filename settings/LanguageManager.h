#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelto {

class TTranslation;

// The languages the program knows (codes as the catalogue folders are named, names as the
// languages write themselves) and the codes that have a catalogue.
class TLanguageManager {
  public:
    // Codes of the program's own translation facility.
    TLanguageManager();
    explicit TLanguageManager(const TTranslation& Translation);

    // The empty code (the system's language) first, then the lower-case code of every
    // language that has a catalogue.
    std::vector<std::string> Codes;

    // Letter case of A to Z is ignored throughout. Unknown codes and names give the
    // translated "<Default>", "", 0 and "".
    std::string NativeName(std::string_view Code) const;
    std::string Code(std::string_view NativeName) const;
    int IndexOfCode(std::string_view Code) const;
    std::string CodeToIndex(int ID) const;
};

// The process-wide instance; the main window sets and clears it.
TLanguageManager* AppLanguageManager();
void SetAppLanguageManager(TLanguageManager* Manager);

} // namespace pelto
