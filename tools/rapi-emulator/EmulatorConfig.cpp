/*
 * Reads the emulator's switches from the environment. ReadConfig builds a fresh record on each
 * call through EnvironmentValue, while IsOmitted scans its list straight from getenv.
 */
#include "EmulatorConfig.h"

#include "LocalSystem.h"

#include <cstdlib>
#include <cstring>

namespace pelto::rapiemu {
namespace {

std::string Env(const char* Name) {
    return EnvironmentValue(Name).value_or("");
}

int64_t EnvNumber(const char* Name, int64_t Default) {
    const std::string text = Env(Name);
    if (text.empty())
        return Default;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // Only a number that fills the whole text counts: "12" gives 12, but "12ms" stops at 'm' and
    // gives Default.
    return end && *end == '\0' ? value : Default;
}

} // namespace

TEmulatorConfig ReadConfig() {
    TEmulatorConfig config;
    config.Root = Env("PELTO_RAPI_EMU_ROOT");
    config.ConnectDelayMs = static_cast<int>(EnvNumber("PELTO_RAPI_EMU_CONNECT_DELAY_MS", 0));
    const std::string refuse = Env("PELTO_RAPI_EMU_REFUSE");
    config.RefuseNow = refuse == "1" || refuse == "now";
    config.RefuseLate = refuse == "late";
    config.ShortWriteAfter = EnvNumber("PELTO_RAPI_EMU_SHORT_WRITE_AFTER", -1);
    config.FailReads = Env("PELTO_RAPI_EMU_FAIL_READS") == "1";
    config.HangReads = Env("PELTO_RAPI_EMU_HANG_READS") == "1";
    return config;
}

bool IsOmitted(const char* FunctionName) {
    // Runs while the program resolves the function: plain C only, nothing allocated.
    const char* list = std::getenv("PELTO_RAPI_EMU_OMIT");
    if (!list)
        return false;
    const size_t length = std::strlen(FunctionName);
    for (const char* p = list; *p;) {
        const size_t word = std::strcspn(p, ", ");
        // The lengths must agree as well, or CeReadFile would also match a longer word that begins
        // with it.
        if (word == length && std::strncmp(p, FunctionName, length) == 0)
            return true;
        p += word;
        // Skips a whole run of separators, so "A, B" leaves no empty word between the two.
        p += std::strspn(p, ", ");
    }
    return false;
}

} // namespace pelto::rapiemu
