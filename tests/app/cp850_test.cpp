#include "app/cp850.h"

#include <gtest/gtest.h>

namespace {

// Every code survives the trip to UTF-8 and back, except the three whose
// glyph another code shares: 0 (a blank), and 20 and 21 (the PC glyphs
// pilcrow and section sign, which the code page also has at 244 and 245).
TEST(Cp850Test, EveryCodeRoundTripsThroughUtf8) {
    for (int code = 0; code < 256; ++code) {
        const Text one(1, static_cast<char>(code));
        const Text back = Utf8ToCp850(Cp850ToUtf8(one));
        int expected = code;
        if (code == 0) expected = 32;
        if (code == 20) expected = 244;
        if (code == 21) expected = 245;
        ASSERT_EQ(back.size(), 1u) << "code " << code;
        EXPECT_EQ(static_cast<unsigned char>(back[0]), expected) << "code " << code;
    }
}

TEST(Cp850Test, KnownCharacters) {
    struct Case {
        std::uint8_t code;
        char32_t unicode;
    } const cases[] = {
        {0xD5, 0x20AC}, {0x82, 0x00E9}, {0x80, 0x00C7}, {0xC9, 0x2554}, {0xB3, 0x2502},
        {0x10, 0x25BA}, {0x11, 0x25C4}, {0xA5, 0x00D1}, {0xFF, 0x00A0}, {'A', 'A'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cp850ToUnicode(c.code), c.unicode) << int(c.code);
        EXPECT_EQ(UnicodeToCp850(c.unicode), c.code) << int(c.code);
    }
    EXPECT_EQ(UnicodeToCp850(0x0131), 0);  // dotless i: its place holds the euro
    EXPECT_EQ(UnicodeToCp850(0x4E2D), 0);
    EXPECT_EQ(UnicodeToCp850(0x1F600), 0);
}

TEST(Cp850Test, Utf8DecodingOfBrokenInput) {
    struct Case {
        std::string bytes;
        std::size_t used;
        char32_t code_point;
    } const cases[] = {
        {"\xC3\xA9", 2, 0xE9},
        {"\xE2\x82\xAC", 3, 0x20AC},
        {"\xF0\x9F\x98\x80", 4, 0x1F600},
        {"\xC3", 0, 0},  // incomplete: wait for more
        {"\xE2\x82", 0, 0},
        {"\x80", 1, 0xFFFD},          // stray continuation byte
        {"\xC0\xAF", 1, 0xFFFD},      // overlong lead
        {"\xE2\x41", 1, 0xFFFD},      // a new character where a continuation belonged
        {"\xED\xA0\x80", 3, 0xFFFD},  // surrogate
    };
    for (const Case& c : cases) {
        char32_t code_point = 0;
        const std::size_t used = DecodeUtf8(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                            c.bytes.size(), code_point);
        EXPECT_EQ(used, c.used) << c.bytes;
        if (used != 0) {
            EXPECT_EQ(code_point, c.code_point) << c.bytes;
        }
    }
    EXPECT_EQ(Utf8ToCp850("caf\xC3\xA9 \xE2\x82\xAC\xE4\xB8\xAD\r\n\xC3"), "caf\x82 \xD5\r\n");
}

}  // namespace
