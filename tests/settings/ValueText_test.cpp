/*
 * Pins down the text forms in which boolean, integer and double values are written and read back.
 * Text that does not parse as a whole gives false or 0 rather than an error, and the user's locale
 * must not change either direction.
 */
#include "settings/ValueText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <locale>

namespace pelto {
namespace {

TEST(ValueText, BooleanForms) {
    // Text that is not a spelling of True is read as a number, where nonzero counts as true: "-2"
    // is true and "0.0" is not.
    const struct {
        const char* Text;
        bool Expected;
    } cases[] = {
        {"True", true}, {"true", true}, {"TRUE", true},   {"1", true},      {"-2", true},
        {"0.5", true},  {" 1 ", true},  {"False", false}, {"FALSE", false}, {"0", false},
        {"0.0", false}, {"yes", false}, {"", false},      {"Truex", false}, {"nan", false},
        {"inf", false}, {"1,5", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextToBoolean(c.Text), c.Expected) << '"' << c.Text << '"';
    EXPECT_EQ(BooleanToText(true), "True");
    EXPECT_EQ(BooleanToText(false), "False");
}

TEST(ValueText, IntegerForms) {
    // A number beyond 32 bits gives 0 and is not clamped: 2147483647 is kept, 2147483648 becomes
    // 0.
    const struct {
        const char* Text;
        int32_t Expected;
    } cases[] = {
        {"42", 42},
        {"-7", -7},
        {"+7", 7},
        {" 12\n", 12},
        {"2147483647", 2147483647},
        {"2147483648", 0},
        {"-2147483648", INT32_MIN},
        {"1.5", 0},
        {"12abc", 0},
        {"", 0},
        {"--1", 0},
        {"+-1", 0},
        {"0x10", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextToInteger(c.Text), c.Expected) << '"' << c.Text << '"';
    EXPECT_EQ(IntegerToText(-15), "-15");
    EXPECT_EQ(IntegerToText(INT32_MIN), "-2147483648");
}

TEST(ValueText, DoubleForms) {
    // Fifteen significant digits keep 0.1 as "0.1"; seventeen would write 0.10000000000000001.
    const struct {
        double Value;
        const char* Text;
    } written[] = {
        {1.5, "1.5"}, {0.1, "0.1"},    {-2.25, "-2.25"},
        {3, "3"},     {1e20, "1e+20"}, {1.0 / 3, "0.333333333333333"},
    };
    for (const auto& c : written) {
        EXPECT_EQ(DoubleToText(c.Value), c.Text);
        // 15 digits give the value back up to the last bit or so.
        EXPECT_NEAR(TextToDouble(c.Text), c.Value, std::abs(c.Value) * 1e-14) << c.Text;
    }
    // "1e999" is well formed but too large for a double, and also gives 0.
    for (const char* notNumber : {"", "1,5", "abc", "nan", "inf", "1.5.2", "1e999"})
        EXPECT_EQ(TextToDouble(notNumber), 0) << '"' << notNumber << '"';
}

// A German user's locale writes 1,5; the file must still say 1.5 and read it back.
TEST(ValueText, DoubleIgnoresTheUsersLocale) {
    struct TCommaDecimal : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    // The C++ and C locales are set separately, so both are changed. The locale object owns and
    // deletes the facet.
    const std::locale saved = std::locale::global(std::locale(std::locale(), new TCommaDecimal));
    // Copied, because a later setlocale call may overwrite the returned text.
    const std::string savedC = std::setlocale(LC_NUMERIC, nullptr);
    const bool haveGerman = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;

    EXPECT_EQ(DoubleToText(1.5), "1.5");
    EXPECT_DOUBLE_EQ(TextToDouble("1.5"), 1.5);
    EXPECT_EQ(TextToDouble("1,5"), 0);
    EXPECT_TRUE(TextToBoolean("0.5"));

    std::setlocale(LC_NUMERIC, savedC.c_str());
    std::locale::global(saved);
    if (!haveGerman)
        std::cout << "note: no de_DE.UTF-8 C locale here; checked the C++ locale only\n";
}

} // namespace
} // namespace pelto
