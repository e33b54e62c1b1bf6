/*
 * Table-driven checks of three text helpers: IsAllChar, ZeroPadNumber and FoldUpper. The FoldUpper
 * tests go over every byte 0..255 under both settings of the global FoldAccents flag. Each of them
 * sets the flag first, and the stripping test puts it back to kFalse.
 */
#include "console/text_helpers.h"

#include <gtest/gtest.h>

namespace {

// An empty text counts as made of any character, so it gives kTrue.
TEST(TextHelpersTest, IsAllChar) {
    struct Case {
        Text text;
        std::int16_t character;
        std::int16_t expected;
    } const cases[] = {
        {"", 32, kTrue},     {"  ", 32, kTrue},         {"  a", 32, kFalse},
        {"---", '-', kTrue}, {"\xC4\xC4", 0xC4, kTrue}, {"\xC4-", 0xC4, kFalse},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsAllChar(c.text, c.character), c.expected) << '"' << c.text << '"';
}

// Digits past the width are cut from the left: 2024 at width 2 gives 24, and 1e15 at width 3 gives
// its last three zeros. The sign of -5 is dropped, and width 0 gives an empty text.
TEST(TextHelpersTest, ZeroPadNumberKeepsTheRightmostDigits) {
    struct Case {
        double value;
        std::int16_t width;
        Text expected;
    } const cases[] = {
        {7, 2, "07"},      {2024, 2, "24"},  {123, 2, "23"},
        {0, 2, "00"},      {-5, 3, "005"},   {2024, 4, "2024"},
        {31, 0, ""},       {1e15, 3, "000"}, {20241231, 8, "20241231"},
        {99, 6, "000099"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZeroPadNumber(c.value, c.width), c.expected) << c.value << " width " << c.width;
}

// Every code of the accent-keeping table, checked against the list of
// small letters and their capitals.
TEST(TextHelpersTest, FoldUpperKeepingAccents) {
    FoldAccents = kFalse;
    const std::pair<int, int> accented[] = {
        {129, 154}, {130, 144}, {131, 182}, {132, 142}, {133, 183}, {134, 143}, {135, 128},
        {136, 210}, {137, 211}, {138, 212}, {139, 216}, {140, 215}, {141, 222}, {145, 146},
        {147, 226}, {148, 153}, {149, 227}, {150, 234}, {151, 235}, {160, 181}, {161, 214},
        {162, 224}, {163, 233}, {164, 165}, {198, 199}, {208, 209}, {228, 229}, {236, 237},
    };
    for (int code = 0; code < 256; ++code) {
        int expected = code;
        if (code >= 'a' && code <= 'z') expected = code - 32;
        for (const auto& [small, capital] : accented)
            if (code == small) expected = capital;
        EXPECT_EQ(static_cast<unsigned char>(FoldUpper(Text(1, static_cast<char>(code)))[0]),
                  expected)
            << "code " << code;
    }
    // 0x87 is 135, which the table maps to 128, and x becomes X; 0xB7, 0x98 and 0xE1 are not small
    // letters in the table and stay.
    EXPECT_EQ(FoldUpper("\xB7\x87@ x\x98\xE1"), "\xB7\x80@ X\x98\xE1");
}

TEST(TextHelpersTest, FoldUpperStrippingAccents) {
    FoldAccents = kTrue;
    struct Group {
        char letter;
        std::vector<int> codes;
    } const groups[] = {
        {'C', {128, 135}},
        {'U', {129, 150, 151, 154, 163, 233, 234, 235}},
        {'E', {130, 136, 137, 138, 144, 210, 211, 212, 213}},
        {'A', {131, 132, 133, 134, 142, 143, 145, 146, 160, 166, 181, 182, 183, 198, 199}},
        {'I', {139, 140, 141, 161, 214, 215, 216, 222}},
        {'O', {147, 148, 149, 153, 155, 157, 162, 167, 224, 226, 227, 228, 229}},
        {'Y', {152, 236, 237}},
        {'N', {164, 165}},
        {'D', {208, 209}},
        {'S', {225}},
        {'T', {231, 232}},
    };
    for (int code = 0; code < 256; ++code) {
        int expected = code;
        // With stripping on, codes 64..237 that are neither letters nor group members become
        // blanks; codes outside that range stay.
        if (code >= 64 && code <= 237) expected = ' ';
        if (code >= 'A' && code <= 'Z') expected = code;
        if (code >= 'a' && code <= 'z') expected = code - 32;
        for (const Group& group : groups)
            for (int member : group.codes)
                if (code == member) expected = group.letter;
        EXPECT_EQ(static_cast<unsigned char>(FoldUpper(Text(1, static_cast<char>(code)))[0]),
                  expected)
            << "code " << code;
    }
    // 0xB7 (183) is in the A group and 0x87 (135) in the C group, and @ (64) turns into a blank; 1
    // and 0xEE (238, above 237) are kept.
    EXPECT_EQ(FoldUpper("\xB7\x87@ 1\xEE"), "AC  1\xEE");
    FoldAccents = kFalse;
}

}  // namespace
