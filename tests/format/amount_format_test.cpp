#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>

#include "app/session_config.h"
#include "format/number_format.h"
#include "user_settings_fixture.h"

namespace {

using AmountFormatTest = UserSettingsTest;

struct Case {
    const char* currency;
    const char* mask;
    double amount;  // hundredths
    const char* expected;
};

TEST_F(AmountFormatTest, NormalisedMaskInEachCurrency) {
    const Case cases[] = {
        // The receipts column: ZZZ,ZZ9.99 in euros, unchanged in pesetas.
        {"E", "ZZ,ZZZ,ZZ9", 123456, "  1.234'56"},
        {"E", "ZZ,ZZZ,ZZ9", 0, "      0'00"},
        {"E", "ZZ,ZZZ,ZZ9", -123456, " -1.234'56"},
        {"E", "ZZ,ZZZ,ZZ9", -5, "      -'05"},
        {"P", "ZZ,ZZZ,ZZ9", 123456, "   205.414"},
        {"P", "ZZ,ZZZ,ZZ9", 0, "         0"},
        {"P", "ZZ,ZZZ,ZZ9", -123456, "  -205.414"},
        {"P", "ZZ,ZZZ,ZZ9", 100, "       166"},
        // The factor is the float 166.38600158...: a million euros.
        {"P", "ZZZ,ZZZ,ZZ9", 100000000, "166.386.002"},
        {"P", "ZZZ9.99", 100, " 166'39"},
        // Too large for the mask: the plain number, then "!".
        {"E", "ZZ,ZZZ,ZZ9", 123456789, "1234567'89"},
        {"E", "ZZ,ZZZ,ZZ9", 12345678901, "123456789'"},
        {"E", "ZZ,ZZZ,ZZ9", 1e12, "!!!!!!!!!!"},
        // Without a "9" a zero amount is all blanks; a non-zero one forces
        // the last digit.
        {"E", "ZZZZ", 0, "    "},
        {"E", "ZZZZ", 5, "0'05"},
        {"E", "****9", 123, "*1'23"},
        // Only a capital "Z" selects the blank fill.
        {"E", "*z,zz9", 5, "**0'05"},
        {"E", "*Z,ZZ9", 5, "  0'05"},
        // Sign kinds: trailing minus-only, trailing plus-or-minus, leading.
        {"E", "ZZZZZZ9-", -1234, "  12'34-"},
        {"E", "ZZZZZZ9-", 1234, "  12'34 "},
        {"E", "ZZZZZZ9+", 1234, "  12'34+"},
        {"E", "-ZZZZZZ9", -1234, "-  12'34"},
        {"E", "", 1234, ""},
    };
    for (const Case& c : cases) {
        CurrencyCurrent = c.currency;
        EXPECT_EQ(FormatAmount(c.mask, c.amount), c.expected)
            << c.currency << " mask \"" << c.mask << "\" amount " << c.amount;
    }
}

// An amount the mask's width cannot show whole (a digit cut, or the
// separators dropped) is given in more room, left-aligned; one that fits
// is exactly FormatAmount's.
TEST_F(AmountFormatTest, WholeAmountNeverLosesADigit) {
    struct WholeCase {
        const char* currency;
        double amount;
        std::size_t room;
        const char* expected;
    } const cases[] = {
        {"E", 99999999, 24, "999.999'99"},
        {"E", -123456, 24, " -1.234'56"},
        {"E", 0, 24, "      0'00"},
        {"E", 100000000, 24, "1.000.000'00"},
        {"E", 2147483647, 24, "21.474.836'47"},
        {"E", -2147483648.0, 24, "-21.474.836'48"},
        {"E", 1e17, 24, "1.000.000.000.000.000'00"},
        // Too little room for the separators: the digits without them.
        {"E", 2147483647, 11, "21474836'47"},
        {"E", -2147483648.0, 12, "-21474836'48"},
        {"E", 100000000, 11, "1000000'00"},
        // Not even that: nothing.
        {"E", -2147483648.0, 11, ""},
        {"E", 1e17, 18, ""},
        // Pesetas through the single-precision factor.
        {"P", 2147483647, 24, "3.573.112.175"},
        {"P", 2147483647, 11, "3573112175"},
    };
    for (const WholeCase& c : cases) {
        CurrencyCurrent = c.currency;
        EXPECT_EQ(FormatWholeAmount("ZZ,ZZZ,ZZ9", c.amount, c.room), c.expected)
            << c.currency << " " << c.amount << " in " << c.room;
    }
    // Other fills and signs keep their kind.
    CurrencyCurrent = "E";
    EXPECT_EQ(FormatWholeAmount("**,**9", 123456789, 20), "1.234.567'89");
    EXPECT_EQ(FormatWholeAmount("ZZZ,ZZ9-", -123456789, 20), "1.234.567'89-");
    EXPECT_EQ(FormatWholeAmount("-ZZZ,ZZ9", -123456789, 20), "-1.234.567'89");
}

TEST_F(AmountFormatTest, AnyMaskAnyAmountKeepsTheLength) {
    std::mt19937_64 random(7);
    const char alphabet[] = "9Zz*.,-+ X";
    const double amounts[] = {0.0,
                              -0.0,
                              1,
                              -1,
                              123456,
                              -99999999,
                              1e300,
                              -1e300,
                              std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity()};
    const char* currencies[] = {"E", "P", ""};
    for (int round = 0; round < 3000; ++round) {
        std::string mask(random() % 30, ' ');
        for (char& c : mask) c = alphabet[random() % (sizeof alphabet - 1)];
        CurrencyCurrent = currencies[round % 3];
        const double amount = amounts[random() % std::size(amounts)];
        ASSERT_EQ(FormatAmount(mask, amount).size(), mask.size())
            << "mask \"" << mask << "\" amount " << amount;
    }
}

}  // namespace
