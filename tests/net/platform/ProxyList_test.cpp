// The texts of the Windows Internet settings' proxy, read on any system (the query itself
// is tried under Wine, in tests/windows).
#include "net/platform/ProxyList.h"

#include <gtest/gtest.h>

namespace pelto::platform {
namespace {

TEST(ProxyListTest, TakesLoginsOutOfEveryEntry) {
    const struct {
        const char* List;
        const char* Expected;
    } cases[] = {
        {"proxy.local:8080", "proxy.local:8080"},
        {"anna:s3cret@proxy.local:8080", "proxy.local:8080"},
        {"http=anna:s3cret@web.local:8080;https=bob:pw@tls.local:443",
         "http=web.local:8080;https=tls.local:443"},
        // A password with an '@' of its own: the host begins after the last one.
        {"http=anna:p@ss@web.local:8080", "http=web.local:8080"},
        {"http=http://anna:pw@web.local:8080/", "http=http://web.local:8080/"},
        // Blanks separate entries as ';' does.
        {"ftp=ftp.local:21  http=web.local:8080", "ftp=ftp.local:21;http=web.local:8080"},
        {"", ""},
        {";;", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProxyListWithoutLogins(c.List), c.Expected) << c.List;
}

TEST(ProxyListTest, FindsTheLoginOfTheHttpProxy) {
    const struct {
        const char* List;
        std::optional<std::pair<std::string, std::string>> Expected;
    } cases[] = {
        {"anna:s3cret@proxy.local:8080", std::pair{"anna", "s3cret"}},
        {"ftp=f:x@ftp.local:21;http=anna:pw@web.local:8080", std::pair{"anna", "pw"}},
        {"HTTP=anna:pw@web.local:8080", std::pair{"anna", "pw"}},
        // The entry for every scheme serves http when none names it.
        {"https=t:x@tls.local:443;anna:pw@all.local:8080", std::pair{"anna", "pw"}},
        {"anna%40club:p%3Aw%25@proxy.local:8080", std::pair{"anna@club", "p:w%"}},
        {"anna@proxy.local:8080", std::pair{"anna", ""}},
        {"proxy.local:8080", std::nullopt},
        {"@proxy.local:8080", std::nullopt},
        {"ftp=f:x@ftp.local:21", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<TProxyCredentials> login = ProxyListLogin(c.List);
        ASSERT_EQ(login.has_value(), c.Expected.has_value()) << c.List;
        if (login) {
            EXPECT_EQ(login->User, c.Expected->first) << c.List;
            EXPECT_EQ(login->Password, c.Expected->second) << c.List;
        }
    }
}

TEST(ProxyListTest, BypassListBecomesWhatLibcurlMatches) {
    const struct {
        const char* Bypass;
        const char* Expected;
    } cases[] = {
        {"", ""},
        {"localhost", "localhost"},
        {"*.example.com;intranet", ".example.com,intranet"},
        {"<local> 127.0.0.1", "127.0.0.1"},
        // Patterns that libcurl would take for a host name are left out.
        {"10.*;*;web*.club.org;ok.org", "ok.org"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NoProxyFromBypassList(c.Bypass), c.Expected) << c.Bypass;
}

} // namespace
} // namespace pelto::platform
