#include "format/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "user_settings_fixture.h"

namespace {

using NumberFormatTest = UserSettingsTest;

struct Case {
    const char* mask;
    double value;
    const char* expected;
};

void ExpectCases(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c)
        EXPECT_EQ(FormatNumber(c->mask, c->value), c->expected)
            << "mask \"" << c->mask << "\" value " << c->value;
}

TEST_F(NumberFormatTest, MaskPlacesWithDefaultSeparators) {
    const Case cases[] = {
        {"PANTALLA ZZZ9", 1, "PANTALLA    1"},
        {"ZZ,ZZZ,ZZ9", 1234567, " 1.234.567"},
        {"ZZ,ZZZ,ZZ9", -1234567, "-1.234.567"},
        {"ZZ,ZZZ,ZZ9", 0, "         0"},
        {"ZZ,ZZZ,ZZ9", 1234, "     1.234"},
        {"ZZ,ZZZ,ZZ9", -1234, "    -1.234"},
        {"ZZ9.99", 1.5, "  1'50"},
        {"ZZ9.ZZ", 1.5, "  1'5 "},
        // The point is blanked with the zero decimals.
        {"ZZ9.ZZ", 1, "  1   "},
        {"ZZ9.ZZ", 0, "  0   "},
        {"ZZ9.ZZ", 0.25, "  0'25"},
        {"zz9.zz", 12.05, " 12'05"},
        {"*,**9", 123, "**123"},
        {"9,999", 123, "0.123"},
        {"Z,ZZ9", 123, "  123"},
        {"Z,ZZ9", -123, " -123"},
        {"**9.**", 5, "**5'00"},
        {"ZZZ9-", -12, "  12-"},
        {"ZZZ9-", 12, "  12 "},
        {"ZZ9.99-", -12.5, " 12'50-"},
        {"ZZ9.99+", 12.5, " 12'50+"},
        {"+ZZ9", -5, "-  5"},
        {"+ZZ9", 5, "+  5"},
        {"9999", 42, "0042"},
        {"", 5, ""},
        {"ABC", 0, "ABC"},
    };
    ExpectCases(std::begin(cases), std::end(cases));
}

TEST_F(NumberFormatTest, HalvesGoToTheEvenNeighbourOfTheExactValue) {
    const Case cases[] = {
        {"Z9", 2.5, " 2"},
        {"Z9", 3.5, " 4"},
        {"Z9", 0.5, " 0"},
        {"Z9", 1.5, " 2"},
        {"Z9", -2.5, "-2"},
        {"9.99", 0.125, "0'12"},
        {"9.99", 0.375, "0'38"},
        // 2.675 and 1.005 are really a little below the half.
        {"9.99", 2.675, "2'67"},
        {"9.99", 1.005, "1'00"},
        // Beyond the range of the quick computation: 2^50 + 0.5 and + 1.5.
        {"ZZZZZZZZZZZZZZZZ9", 1125899906842624.5, " 1125899906842624"},
        {"ZZZZZZZZZZZZZZZZ9", 1125899906842625.5, " 1125899906842626"},
    };
    ExpectCases(std::begin(cases), std::end(cases));
}

TEST_F(NumberFormatTest, TooLargeShowsThePlainNumberOrExclamationMarks) {
    const Case cases[] = {
        {"ZZ9", 1234, "!!!"},          {"ZZ9", -123, "!!!"},
        {"ZZ9", 999, "999"},           {"ZZ9", -99, "-99"},
        {"ZZ9.99", 1234.5, "1234'5"},  {"ZZ9.99", -1234.5, "-1234'"},
        {"ZZZ9.99", 12345, "12345'0"}, {"Z,ZZ9", 12345, "12345"},
        {"Z,ZZ9", 123456, "!!!!!"},    {"9", 10, "!"},
    };
    ExpectCases(std::begin(cases), std::end(cases));
}

// Without a sign place the minus floats to the first "Z", "*", "," or
// integer "9" left of the digits, even when that "9" would show a zero; it
// is never lost, and a value that rounds to zero gets none.
TEST_F(NumberFormatTest, FloatingMinusTakesTheFirstFreePlace) {
    const Case cases[] = {
        {"ZZ9.99", -0.5, "  -'50"},
        {"ZZZ,ZZ9.99", -0.05, "      -'05"},
        {"ZZZ,ZZ9.99", -1, "     -1'00"},
        {"ZZ,ZZZ,ZZ9", -123, "      -123"},
        {"**9", -5, "*-5"},
        {"999", -5, "0-5"},
        {"99", -5, "-5"},
        // No place left for the minus: the plain number.
        {"AB 99", -12, "  -12"},
        // Rounds to zero: no minus.
        {"ZZ9", -0.3, "  0"},
        {"ZZ9-", -0.001, "  0 "},
        {"ZZ9", -0.0, "  0"},
    };
    ExpectCases(std::begin(cases), std::end(cases));
}

TEST_F(NumberFormatTest, ValuesOutsideAnyMaskGiveTheMaskWidth) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"ZZ9.99", nan, "!!!!!!"},
        {"ZZ9.99", inf, "!!!!!!"},
        {"ZZ9.99", -inf, "!!!!!!"},
        {"ZZ,ZZZ,ZZ9", 1e300, "!!!!!!!!!!"},
        {"ZZ,ZZZ,ZZ9", -1e300, "!!!!!!!!!!"},
        {"ZZ9.99", 1e-300, "  0'00"},
        {"ZZ9.99", std::numeric_limits<double>::denorm_min(), "  0'00"},
    };
    ExpectCases(std::begin(cases), std::end(cases));
    // Every digit of a huge number when the mask is wide enough.
    const std::string mask(400, 'Z');
    char expected[401];
    std::snprintf(expected, sizeof expected, "%400.0f", 1e300);
    EXPECT_EQ(FormatNumber(mask, 1e300), expected);
}

// Random masks of any characters and random values: the result always has
// the mask's length, and nothing reads outside a text (run under ASan).
TEST_F(NumberFormatTest, AnyMaskAnyValueKeepsTheLength) {
    std::mt19937_64 random(12345);
    const char alphabet[] = "9Zz*.,-+ X\x82\xd5";
    const double specials[] = {0.0,
                               -0.0,
                               1e300,
                               -1e300,
                               1e-300,
                               0.5,
                               -0.5,
                               2.5,
                               1e15 + 0.5,
                               std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity(),
                               123456789.125};
    for (int round = 0; round < 3000; ++round) {
        std::string mask(random() % 40, ' ');
        for (char& c : mask) c = alphabet[random() % (sizeof alphabet - 1)];
        double value;
        if (round % 3 == 0)
            value = specials[random() % std::size(specials)];
        else
            value = std::ldexp(static_cast<double>(random() % 2000001) - 1000000.0,
                               int(random() % 80) - 40);
        const std::string result = FormatNumber(mask, value);
        ASSERT_EQ(result.size(), mask.size()) << "mask \"" << mask << "\" value " << value;
    }
}

// Against the C library's correctly rounded printing: right-aligned digits
// with the minus in front and the apostrophe for the point.
TEST_F(NumberFormatTest, AgreesWithPrintfOnRandomValues) {
    std::mt19937_64 random(99);
    for (int round = 0; round < 20000; ++round) {
        const double scale = std::pow(10.0, static_cast<double>(random() % 12));
        double value = (static_cast<double>(random() % 2000000001) - 1e9) / 1e9 * scale;
        if (round % 4 == 0) value = std::round(value * 1000) / 1000;  // many exact halves of cents
        char printed[64];
        std::snprintf(printed, sizeof printed, "%.2f", value);
        std::string expected = printed;
        if (expected == "-0.00") expected = "0.00";
        // The floating minus takes the place of the zero before the point.
        if (expected.rfind("-0.", 0) == 0) expected.erase(1, 1);
        expected[expected.size() - 3] = '\'';
        expected = std::string(16 - expected.size(), ' ') + expected;
        ASSERT_EQ(FormatNumber("ZZZZZZZZZZZZ9.99", value), expected) << value;
    }
}

TEST_F(NumberFormatTest, SeparatorsComeFromVeskIniOnce) {
    WriteUserSection("DecCaracter=,\r\nMilCaracter= \r\n");
    EXPECT_EQ(FormatNumber("Z,ZZ9.99", 1234.5), "1.234,50")
        << "a blank thousands separator is the default";
    // Changing the file during the run changes nothing.
    WriteUserSection("DecCaracter=x\r\nMilCaracter=y\r\n");
    EXPECT_EQ(FormatNumber("Z,ZZ9.99", 1234.5), "1.234,50");
    ResetNumberSettings();
    EXPECT_EQ(FormatNumber("Z,ZZ9.99", 1234.5), "1y234x50");
}

// An installation root named without its final separator ("/srv/office")
// is still the directory of Vesk.ini.
TEST_F(NumberFormatTest, SeparatorsFoundUnderARootWithoutItsFinalSeparator) {
    WriteUserSection("DecCaracter=,\r\nMilCaracter=.\r\n");
    ::setenv("NUVROOT", root_.string().c_str(), 1);
    EXPECT_EQ(FormatNumber("Z,ZZ9.99", 1234.5), "1.234,50");
}

TEST_F(NumberFormatTest, SeparatorSettingsTakeTheirFirstByte) {
    struct SettingCase {
        const char* lines;
        const char* expected;  // "Z,ZZ9.99" with 1234.5
    } const cases[] = {
        {"", "1.234'50"},
        {"DecCaracter=\r\nMilCaracter=", "1.234'50"},
        {"DecCaracter=,.\r\nMilCaracter=\xfa\xfa\xfa",
         "1\xfa"
         "234,50"},
        {"DecCaracter=\"  \"", "1.234'50"},
    };
    for (const SettingCase& c : cases) {
        ResetNumberSettings();
        WriteUserSection(c.lines);
        EXPECT_EQ(FormatNumber("Z,ZZ9.99", 1234.5), c.expected) << c.lines;
    }
    // No Vesk.ini at all.
    ResetNumberSettings();
    std::filesystem::remove(root_ / "Vesk.ini");
    EXPECT_EQ(FormatNumber("Z,ZZ9.99", 1234.5), "1.234'50");
}

}  // namespace
