#include "report/ReportChannel.h"

#include "foundation/AppFolder.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "foundation/SettingLines.h"
#include "foundation/SmallFile.h"
#include "foundation/platform/FileSystem.h"
#include "report/MailText.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <sstream>

namespace pelto {
namespace {

constexpr size_t MaxReportConfigSize = size_t{64} * 1024;

// A host name, an IPv4 address or a bracketed IPv6 address; nothing that could change
// the relay's address into another scheme, path or login.
bool IsRelayHost(const std::string& Host) {
    if (Host.empty())
        return false;
    // The first character outside the address set must be the closing bracket itself: "[::1]"
    // passes, while "[::1]x" and "[]" fail.
    if (Host.front() == '[')
        return Host.size() > 2 && Host.back() == ']' &&
               Host.find_first_not_of("0123456789abcdefABCDEF:.", 1) == Host.size() - 1;
    for (const char c : Host)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-')
            return false;
    return true;
}

// The whole text must be a number within Least and Most: "25x" stops before the end and 70000 is
// above a port's limit. Number is written only on success, so a refused value keeps the earlier
// setting.
bool ParseNumber(const std::string& Text, int Least, int Most, int& Number) {
    int value = 0;
    const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
    if (error != std::errc() || end != Text.data() + Text.size() || value < Least || value > Most)
        return false;
    Number = value;
    return true;
}

// Must list the same keys as Assign: one known only there would be logged as unknown when it comes
// from the file, and never be applied.
bool IsKey(const std::string& Key) {
    for (const char* known :
         {"relay", "port", "user", "password", "support", "second", "cafile", "timeout"})
        if (Key == known)
            return true;
    return false;
}

// Sets what Key names; false for an unknown key or a value that cannot be used.
bool Assign(TReportChannel& Channel, const std::string& Key, const std::string& Value) {
    if (Key == "relay") {
        if (!IsRelayHost(Value))
            return false;
        Channel.RelayHost = Value;
        return true;
    }
    if (Key == "port")
        return ParseNumber(Value, 1, 65535, Channel.RelayPort);
    if (Key == "timeout")
        return ParseNumber(Value, 1, ReportTimeLimit, Channel.TimeLimit);
    if (Key == "support" || Key == "second") {
        if (!IsSafeMailAddress(Value))
            return false;
        (Key == "support" ? Channel.SupportAddress : Channel.SecondRecipient) = Value;
        return true;
    }
    // Paired by index: the text at a position belongs to the key at the same position, so both
    // arrays must change together.
    std::string* const texts[] = {&Channel.AccountName, &Channel.AccountPassword, &Channel.CaFile};
    const char* const keys[] = {"user", "password", "cafile"};
    for (size_t i = 0; i < std::size(keys); ++i)
        if (Key == keys[i]) {
            if (Value.empty() || HasControlCharacter(Value))
                return false;
            *texts[i] = Value;
            return true;
        }
    return false;
}

// False when the file must not be used at all.
bool ApplyFile(const std::string& Path, TReportChannel& Channel) {
    std::string text;
    switch (ReadSmallFile(Path, MaxReportConfigSize, text)) {
    case sfRead:
        break;
    case sfMissing:
        return true;
    case sfNotRegular:
        WriteLog(Format("Ignored %s: not a regular file", Path));
        return true;
    case sfTooLarge:
        WriteLog(Format("Ignored %s: larger than %d bytes", Path, MaxReportConfigSize));
        return true;
    case sfUnreadable:
        WriteLog(Format("Ignored %s: it cannot be read", Path));
        return true;
    }
    TReportChannel file = Channel;
    for (const TSettingLine& line : SettingLines(text)) {
        // The value is never logged: it may be the password. Only a known key is named: a
        // mistyped line may hold the password in its key.
        if (!line.HasKey)
            WriteLog(Format("Ignored line %d in %s", line.Number, Path));
        else if (!IsKey(line.Key))
            WriteLog(Format("Ignored line %d in %s: unknown setting", line.Number, Path));
        else if (!Assign(file, line.Key, TrimBlanks(line.Value)))
            WriteLog(Format("Ignored setting \"%s\" in %s", line.Key, Path));
    }
    if (!file.AccountPassword.empty() && platform::OthersMayRead(Path)) {
        WriteLog(Format("Refused %s: it holds a password that others can read; problem reports "
                        "stay off until only its owner can read it (chmod 600)",
                        Path));
        return false;
    }
    Channel = file;
    return true;
}

// Unset and empty variables are skipped, so they cannot clear what the file gave.
void ApplyEnvironment(TReportChannel& Channel) {
    const std::pair<const char*, const char*> variables[] = {
        {"PELTO_REPORT_RELAY", "relay"},     {"PELTO_REPORT_PORT", "port"},
        {"PELTO_REPORT_USER", "user"},       {"PELTO_REPORT_PASSWORD", "password"},
        {"PELTO_REPORT_SUPPORT", "support"}, {"PELTO_REPORT_SECOND", "second"},
        {"PELTO_REPORT_CA_FILE", "cafile"},  {"PELTO_REPORT_TIMEOUT", "timeout"}};
    for (const auto& [variable, key] : variables)
        if (const char* value = std::getenv(variable); value && *value)
            if (!Assign(Channel, key, TrimBlanks(value)))
                WriteLog(Format("Ignored environment variable %s", variable));
}

} // namespace

TReportChannelState GetReportChannel(TReportChannel& Channel) {
    Channel = {};
    if (!ApplyFile(GetConfigFolder() + "/" + ReportConfigFileName, Channel))
        return rcRefused;
    ApplyEnvironment(Channel);
    if (Channel.RelayHost.empty() || Channel.SupportAddress.empty())
        return rcNotSetUp;
    return rcReady;
}

TSmtpRelay RelayOf(const TReportChannel& Channel) {
    return TSmtpRelay{Channel.RelayHost,       Channel.RelayPort, Channel.AccountName,
                      Channel.AccountPassword, Channel.CaFile,    Channel.TimeLimit};
}

} // namespace pelto
