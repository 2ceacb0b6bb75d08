/*
 * Splits a proxy setting into its address and its login. The split is made on the raw text and the
 * parts are decoded afterwards, so an encoded separator stays part of the name or password.
 */
#include "net/platform/ProxyAuthority.h"

namespace pelto::platform {
namespace {

int HexValue(char C) {
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}

} // namespace

std::string PercentDecoded(std::string_view Text) {
    std::string result;
    for (size_t i = 0; i < Text.size(); ++i) {
        // Both digits must lie inside the text; low is read only once high has proved valid. "%40"
        // gives 4 * 16 + 0 = 64, which is '@'. Decoded characters are not scanned again, so
        // "%2540" ends as "%40".
        const int high = Text[i] == '%' && i + 2 < Text.size() ? HexValue(Text[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(Text[i + 2]) : -1;
        if (low >= 0) {
            result += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            result += Text[i];
        }
    }
    return result;
}

TProxyAuthority SplitProxyAuthority(std::string_view Authority) {
    const size_t at = Authority.rfind('@');
    if (at == std::string_view::npos)
        return {std::string(Authority), std::nullopt};
    TProxyAuthority split{std::string(Authority.substr(at + 1)), std::nullopt};
    if (at == 0)
        return split;
    const std::string_view userInfo = Authority.substr(0, at);
    // The first colon separates, so a password may hold raw colons but a user name needs "%3A".
    // Without a colon the whole text is the user and the password stays empty.
    const size_t colon = userInfo.find(':');
    TProxyCredentials credentials;
    credentials.User = PercentDecoded(userInfo.substr(0, colon));
    if (colon != std::string_view::npos)
        credentials.Password = PercentDecoded(userInfo.substr(colon + 1));
    split.Credentials = std::move(credentials);
    return split;
}

} // namespace pelto::platform
