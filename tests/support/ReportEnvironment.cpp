/*
 * Takes the PELTO_REPORT_ variables out of the process environment, lets a test set its own, and
 * puts the saved ones back at the end.
 */
#include "tests/support/ReportEnvironment.h"

#include "tests/support/SmtpRelay.h"

#include <cstdlib>

extern char** environ;

namespace pelto::test {

ReportEnvironment::ReportEnvironment() {
    const std::string prefix = "PELTO_REPORT_";
    // Collects first and unsets in a second loop, because unsetenv changes the environ array being
    // walked.
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        // Splits at the first '=', so a value may contain more of them: PELTO_REPORT_USER=a=b
        // gives the value a=b.
        const size_t equals = text.find('=');
        if (text.rfind(prefix, 0) == 0 && equals != std::string::npos)
            FSaved.emplace_back(text.substr(0, equals), text.substr(equals + 1));
    }
    for (const auto& [name, value] : FSaved)
        ::unsetenv(name.c_str());
}

ReportEnvironment::~ReportEnvironment() {
    // Clears what the test set before restoring; a variable that was unset before has no entry in
    // FSaved. A new setting needs its name in this list.
    for (const char* name : {"RELAY", "PORT", "USER", "PASSWORD", "SUPPORT", "SECOND", "CA_FILE"})
        ::unsetenv((std::string("PELTO_REPORT_") + name).c_str());
    for (const auto& [name, value] : FSaved)
        ::setenv(name.c_str(), value.c_str(), 1);
}

void ReportEnvironment::Set(const std::string& Name, const std::string& Value) {
    ::setenv(("PELTO_REPORT_" + Name).c_str(), Value.c_str(), 1);
}

void ReportEnvironment::UseRelay(const SmtpRelay& Relay, const std::string& CaFile,
                                 const std::string& Host) {
    Set("RELAY", Host);
    Set("PORT", std::to_string(Relay.Port()));
    Set("USER", ReportUser);
    Set("PASSWORD", ReportPassword);
    Set("SUPPORT", ReportSupport);
    Set("SECOND", ReportSecond);
    Set("CA_FILE", CaFile);
}

} // namespace pelto::test
