/*
 * Turns Windows proxy and bypass lists into the forms the HTTP client uses. Entries cuts a list
 * into pieces, and Parse divides a proxy entry into views, from which one function rebuilds the
 * list without logins and another picks the login for http. The views point into the caller's
 * text, which must outlive them.
 */
#include "net/platform/ProxyList.h"

#include "net/platform/ProxyAuthority.h"

#include <algorithm>
#include <vector>

namespace pelto::platform {
namespace {

std::vector<std::string_view> Entries(std::string_view List) {
    std::vector<std::string_view> entries;
    size_t begin = 0;
    while (begin < List.size()) {
        // min turns npos into the list's size, so the last entry ends there and the loop stops.
        // Separators in a row give empty pieces, which are dropped.
        const size_t end = std::min(List.find_first_of("; \t\r\n", begin), List.size());
        if (end > begin)
            entries.push_back(List.substr(begin, end - begin));
        begin = end + 1;
    }
    return entries;
}

// One entry: "[scheme=][scheme://]authority[/]".
struct TEntry {
    std::string_view Scheme; // empty: every scheme
    std::string_view Prefix; // what stands before the authority
    std::string_view Authority;
    std::string_view Suffix;
};

TEntry Parse(std::string_view Entry) {
    TEntry parsed;
    size_t start = 0;
    if (const size_t equals = Entry.find('='); equals != std::string_view::npos) {
        parsed.Scheme = Entry.substr(0, equals);
        start = equals + 1;
    }
    if (const size_t scheme = Entry.find("://", start); scheme != std::string_view::npos)
        start = scheme + 3;
    parsed.Prefix = Entry.substr(0, start);
    std::string_view rest = Entry.substr(start);
    const size_t at = rest.rfind('@');
    // The search starts at the last '@', so a raw '/' in a password does not end the authority
    // early.
    const size_t slash = rest.find('/', at == std::string_view::npos ? 0 : at);
    parsed.Authority = rest.substr(0, slash);
    parsed.Suffix = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    return parsed;
}

bool IsHttp(std::string_view Scheme) {
    // Setting bit 0x20 folds ASCII capitals to lower case, so "HTTP" matches as well.
    return Scheme.size() == 4 && (Scheme[0] | 0x20) == 'h' && (Scheme[1] | 0x20) == 't' &&
           (Scheme[2] | 0x20) == 't' && (Scheme[3] | 0x20) == 'p';
}

} // namespace

std::string ProxyListWithoutLogins(std::string_view List) {
    std::string result;
    for (const std::string_view entry : Entries(List)) {
        const TEntry parsed = Parse(entry);
        if (!result.empty())
            result += ';';
        result += parsed.Prefix;
        result += SplitProxyAuthority(parsed.Authority).HostPort;
        result += parsed.Suffix;
    }
    return result;
}

std::optional<TProxyCredentials> ProxyListLogin(std::string_view List) {
    std::optional<std::string_view> chosen;
    for (const std::string_view entry : Entries(List)) {
        const TEntry parsed = Parse(entry);
        // An "http=" entry wins wherever it stands, even over a general entry already chosen. If
        // the winner carries no login the result is none; other entries are not tried.
        if (IsHttp(parsed.Scheme)) {
            chosen = parsed.Authority;
            break;
        }
        if (parsed.Scheme.empty() && !chosen)
            chosen = parsed.Authority;
    }
    return chosen ? SplitProxyAuthority(*chosen).Credentials : std::nullopt;
}

std::string NoProxyFromBypassList(std::string_view Bypass) {
    std::string result;
    for (std::string_view entry : Entries(Bypass)) {
        // Only the '*' goes and the dot stays. This must come before the pattern test, which would
        // otherwise drop the entry for its '*'. "192.168.*" still holds one and is left out.
        if (entry.starts_with("*."))
            entry.remove_prefix(1);
        if (entry.find_first_of("*<>?") != std::string_view::npos)
            continue;
        if (!result.empty())
            result += ',';
        result += entry;
    }
    return result;
}

} // namespace pelto::platform
