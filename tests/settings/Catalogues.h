#pragma once

#include "tests/support/TempDataFolder.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace pelto::test {

// The catalogues the build compiled from locale/*.po.
inline std::string ShippedLocaleFolder() {
    return std::string(PELTO_BINARY_DIR) + "/locale";
}

inline std::string PoHeader(const std::string& Extra = "") {
    return "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n" + Extra +
           "\n";
}

inline std::string PoEntry(const std::string& Id, const std::string& Text) {
    return "msgid \"" + Id + "\"\nmsgstr \"" + Text + "\"\n\n";
}

// Compiles a catalogue with msgfmt into <LocaleFolder>/<Code>/LC_MESSAGES/default.mo below
// Temp (LocaleFolder may be empty) and returns its path. No format checks: tests want catalogues
// whose formats do not fit.
inline std::string CompileCatalogue(const TempFolder& Temp, const std::string& LocaleFolder,
                                    const std::string& Code, const std::string& PoText) {
    const std::string po = Temp.WriteFile("po/" + Code + ".po", PoText);
    const std::string folder = LocaleFolder.empty() ? "" : LocaleFolder + "/";
    const std::string mo = Temp.WriteFile(folder + Code + "/LC_MESSAGES/default.mo", "");
    const std::string command = "msgfmt -o '" + mo + "' '" + po + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return mo;
}

} // namespace pelto::test
