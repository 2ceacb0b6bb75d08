/*
 * Resolves, escapes and shortens URL texts. Resolving is left to libcurl's URL parser, while the
 * other two work on plain characters.
 */
#include "net/http/Url.h"

#include <curl/curl.h>

#include <memory>

namespace pelto {

std::string ResolveUrl(const std::string& Base, const std::string& Reference) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
    // Base has to be a full URL with its scheme, since no flag lets libcurl guess one.
    if (!url || curl_url_set(url.get(), CURLUPART_URL, Base.c_str(), 0) != CURLUE_OK)
        return {};
    // With a base in place, a relative reference is resolved against it.
    if (curl_url_set(url.get(), CURLUPART_URL, Reference.c_str(), 0) != CURLUE_OK)
        return {};
    char* text = nullptr;
    if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK || !text)
        return {};
    std::string result(text);
    curl_free(text);
    return result;
}

std::string EscapeUrlSegment(const std::string& Text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string result;
    // The unsigned type keeps c >> 4 within 0 to 15 for bytes above 0x7F: 0xC3 becomes "%C3". A
    // '%' is escaped too, so text that is already encoded gets encoded twice.
    for (unsigned char c : Text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            result += static_cast<char>(c);
        } else {
            result += '%';
            result += hex[c >> 4];
            result += hex[c & 0x0F];
        }
    }
    return result;
}

std::string UrlWithoutLogin(std::string_view Url) {
    const size_t scheme = Url.find("://");
    const size_t at = Url.rfind('@');
    if (scheme == std::string_view::npos || at == std::string_view::npos || at < scheme)
        return std::string(Url);
    return std::string(Url.substr(0, scheme + 3)) + std::string(Url.substr(at + 1));
}

} // namespace pelto
