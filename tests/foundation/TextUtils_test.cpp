/*
 * Checks two text helpers with tables of inputs: the formatting of version numbers and the
 * validation of e-mail addresses. The version test changes the locale of the whole process and
 * sets it to "C" at the end.
 */
#include "foundation/EmailAddress.h"
#include "foundation/VersionText.h"

#include <gtest/gtest.h>

#include <clocale>

namespace pelto {
namespace {

TEST(FormatVersionTest, CutsToTwoDecimalsWhateverTheLocale) {
    // A locale with a decimal comma must not leak into the text.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    // Digits after the second decimal are cut and not rounded, so 5.999 gives "5.99". One decimal
    // is always kept, as in "5.0", yet 6.02 must not slip to "6.01".
    struct Case {
        double value;
        const char* text;
    } cases[] = {{5, "5.0"},   {5.3, "5.3"}, {6.02, "6.02"}, {5.1234, "5.12"}, {5.999, "5.99"},
                 {6.1, "6.1"}, {10, "10.0"}, {0, "0.0"},     {5.12, "5.12"}};
    for (const Case& c : cases)
        EXPECT_EQ(FormatVersion(c.value), c.text) << c.value;
    // Tests that run later in this process would otherwise inherit the decimal comma.
    std::setlocale(LC_ALL, "C");
}

TEST(EmailAddressTest, StateMachine) {
    // The domain needs a dot, and its labels may not start with a digit or end in a hyphen. Quotes
    // allow a space or an escaped quote before the @, but not a bare CR.
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"anna@example.com", true},
        {"anna.novak@mail.example.si", true},
        {"\"anna novak\"@example.com", true},
        {"\"a\\\"b\"@example.com", true},
        {"a-b@x-y.co", true},
        {"\xC3\xA9mile@example.com", true}, // U+00E9 is an atom character
        {"anna@example", false},
        {"anna@1example.com", false},
        {"anna@example-.com", false},
        {"anna.@example.com", false},
        {"@example.com", false},
        {"anna@@example.com", false},
        {"anna@b@example.com", false},
        {"\xC5\xA1ime@example.com", false}, // U+0161 is above U+00FF
        {"anna@example.com.", false},
        {"", false},
        {"\"a\rb\"@example.com", false},
        {"\xC3@example.com", false}, // broken UTF-8
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidEmailAddress(c.text), c.valid) << c.text;
}

} // namespace
} // namespace pelto
