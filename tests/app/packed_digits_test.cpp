/*
 * Tests PackDigits and UnpackDigits, which turn a text of decimal digits into one byte per pair of
 * digits and back. The expectations fit a byte worth 128 plus the two-digit number: for example,
 * "15821005" splits into 15, 82, 10 and 05, giving 0x8f, 0xd2, 0x8a and 0x85. An odd count of
 * digits is completed with a 0, and blanks and other non-digits count as 0.
 */
#include "app/packed_digits.h"

#include <gtest/gtest.h>

#include <string>

TEST(PackedDigits, PacksAndUnpacks) {
    struct Case {
        Text digits;
        Text packed;
    } const cases[] = {
        {"15821005", "\x8f\xd2\x8a\x85"},
        {"123", "\x8c\x9e"},
        {" 7", "\x87"},
        {"12  ", "\x80\x8c"},
        {"  12", "\x80\x8c"},
        {"1 2", "\x8a\x94"},
        {"A5", "\x85"},
        {"-1.5", "\x81\x85"},
        {"    ", "\x80\x80"},
        {"99", "\xe3"},
        {"00000000000000", Text(7, '\x80')},
        {"", ""},
    };
    // "12  " packs the same as "  12", so trailing blanks end up in front. "-1.5" packs as 01 and
    // 05.
    for (const Case& c : cases) EXPECT_EQ(PackDigits(c.digits), c.packed) << "[" << c.digits << "]";
}

TEST(PackedDigits, UnpacksAnyByte) {
    struct Case {
        Text packed;
        Text digits;
    } const cases[] = {
        {"\x8f\xd2\x8a\x85", "15821005"},
        {"\x8c\x9e", "1230"},
        {" ", "32"},
        {"\x80", "00"},
        {"\xe4", "00"},  // 100: the hundreds digit is lost
        {"\xff", "27"},
        {Text(1, '\0'), "00"},
        {"", ""},
    };
    // Any byte unpacks to two digits. 0xe4 is 228, which is 128 plus 100, and keeps only "00". A
    // space (32) and a zero byte show that bytes below 128 are accepted as well.
    for (const Case& c : cases) EXPECT_EQ(UnpackDigits(c.packed), c.digits);
}

TEST(PackedDigits, RoundTripAndOrder) {
    EXPECT_EQ(UnpackDigits(PackDigits("20240229")), "20240229");
    // Five digits gain a trailing 0, so only an even number of digits comes back unchanged.
    EXPECT_EQ(UnpackDigits(PackDigits("12345")), "123450");
    // Packed dates compare as their yyyymmdd texts do.
    const char* const dates[] = {"19991231", "20000101", "20000110",
                                 "20001001", "20240229", "20991231"};
    // Each byte rises with its two digits, and std::string compares char as unsigned char, so byte
    // order follows the order of the date texts.
    for (const char* earlier : dates)
        for (const char* later : dates)
            EXPECT_EQ(PackDigits(earlier) < PackDigits(later),
                      std::string(earlier) < std::string(later))
                << earlier << " " << later;
}
