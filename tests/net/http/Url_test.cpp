#include "net/http/Url.h"

#include <gtest/gtest.h>

namespace pelto {
namespace {

TEST(UrlWithoutLoginTest, NoPartOfALoginRemains) {
    const struct {
        const char* Url;
        const char* Expected;
    } cases[] = {
        {"http://anna:s3cret@127.0.0.1:8080/current_versions.tmpl",
         "http://127.0.0.1:8080/current_versions.tmpl"},
        {"https://anna@host/a", "https://host/a"},
        {"http://anna:s%40cret@host", "http://host"},
        // Unencoded characters that end an authority, written into a password.
        {"http://anna:pa/ss@host/files/x.fln", "http://host/files/x.fln"},
        {"http://anna:pa?ss@host/x", "http://host/x"},
        {"http://anna:pa#ss@host/x", "http://host/x"},
        {"http://anna:p@ss@host:81/x", "http://host:81/x"},
        {"http://anna:p@s/s@host/x", "http://host/x"},
        // Nothing to remove.
        {"https://www.halvane.com/current_versions.tmpl",
         "https://www.halvane.com/current_versions.tmpl"},
        {"https://host/cit/Pelto6/x%40y.cit", "https://host/cit/Pelto6/x%40y.cit"},
        {"not an address", "not an address"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UrlWithoutLogin(c.Url), c.Expected) << c.Url;
}

} // namespace
} // namespace pelto
