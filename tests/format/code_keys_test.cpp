#include "format/code_keys.h"

#include <gtest/gtest.h>

#include <string>

#include "app/packed_digits.h"

namespace {

TEST(CodeToPackedTest, GroupsBecomeFixedDigitFields) {
    struct Case {
        std::string code;
        const char* digits;  // what is packed
    } const cases[] = {
        // The form's estate code: "0" and three characters, one group of 4.
        {"05  ", "0005"},
        {"0  5", "0000"},  // the number ends at the first blank
        {"0 12", "0000"},
        {"0123", "0123"},
        {"   7", "0007"},
        {"0abc", "0000"},
        {"-5", "0005"},
        // Six characters without dots, eleven with at most one: a first group of 6.
        {"123456", "123456"},
        {"1234.567890", "0012347890"},
        {"123456.7890", "1234567890"},
        {"12345", "2345"},  // a long group loses its leading digits
        {"99999999999999999999", "9999"},
        {"12.3", "00120003"},
        {"1.2.3", "000100020003"},
        {"12.", "0012"},
        {"12.  ", "0012"},
        {".5", "00000005"},
        {"12..3", "001200000003"},
        {"", "0000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CodeToPacked(c.code), PackDigits(c.digits)) << '"' << c.code << '"';
    // The packed key of the estate code: 2 bytes.
    EXPECT_EQ(CodeToPacked("0123"), std::string("\x81\x97"));
}

TEST(CheckNumberTextTest, DigitsBlanksAndAllowedExtras) {
    struct Case {
        const char* text;
        const char* allowed;
        int expected;
    } const cases[] = {
        {"12 3", "", 0},   {"", "", 0},       {"-12", "", -1},   {"1.5", "", -1},
        {"12a", "", -1},   {"-12", "-", 0},   {"+12", "-", 0},   {" -12", "+", 0},
        {"1-2", "-", -1},  {"x-1", "-", -1},  {"--1", "-", -1},  {"1.5", ".", 0},
        {".5", ".", 0},    {"1.5.", ".", -1}, {"-1.5", "-.", 0}, {"1.-5", "-.", -1},
        {".-5", ".-", -1}, {"1,5", ".,", -1}, {"1\xfd", "", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckNumberText(c.text, c.allowed), c.expected)
            << '"' << c.text << "\" allowed \"" << c.allowed << '"';
}

}  // namespace
