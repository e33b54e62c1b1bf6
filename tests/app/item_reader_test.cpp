/*
 * Tests ItemReader, which splits text into comma-separated items read one at a time as text or as
 * a 16-bit number. It also tests LeadingNumber and RoundToInt16, which turn a text into such a
 * number. Each test builds a reader over a string and calls ReadText, ReadNumber, PeekLine and
 * SkipLine in a chosen order. It then compares the items and checks that AtEnd turns true once the
 * input is used up, including for random input.
 */
#include "app/item_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// Reads items as kinds says ('T' text, 'N' number) and gives each as text.
std::vector<Text> ReadItems(ItemReader& reader, const std::string& kinds) {
    std::vector<Text> items;
    for (char kind : kinds) {
        if (kind == 'T') {
            Text text;
            reader.ReadText(text);
            items.push_back(text);
        } else {
            // Left uninitialised because ReadNumber sets it on every call, even past the end,
            // where it gives 0.
            std::int16_t number;
            reader.ReadNumber(number);
            items.push_back(std::to_string(number));
        }
    }
    return items;
}

}  // namespace

TEST(ItemReader, ReadsItemsOfEveryShape) {
    // Each case reads its kinds and must leave the reader at its end. Halves round to even: 2.5
    // gives 2, 3.5 gives 4 and -2.5 gives -2. Values outside the 16-bit range clamp, so 40000
    // gives 32767 and -1e999 gives -32768. "12abc" gives its leading 12, and a text with no
    // leading number gives 0.
    struct Case {
        const char* name;
        std::string content;
        std::string kinds;
        std::vector<Text> expected;
    } const cases[] = {
        {"quoted and unquoted texts",
         "abc,\"d,e\",  f g ,h\r\n",
         "TTTT",
         {"abc", "d,e", "f g ", "h"}},
        {"tabs dropped from unquoted text", "a\tb,\tc", "TT", {"ab", "c"}},
        {"blanks before a line end dropped", "abc   \r\nx   ", "TT", {"abc", "x"}},
        {"quotes keep leading and trailing blanks",
         "\" lead\", \"trail  \"\r\n",
         "TT",
         {" lead", "trail  "}},
        {"text after the closing quote dropped", "\"ab\"cd,e", "TT", {"ab", "e"}},
        {"quote left open ends at the line end", "\"abc, d\r\nnext", "TT", {"abc, d", "next"}},
        {"empty items and blank lines", "a,,b\r\n\r\nc,", "TTTTT", {"a", "", "b", "", "c"}},
        {"LF and lone CR line ends", "a\nb\rc", "TTT", {"a", "b", "c"}},
        {"NUL bytes are content", std::string("a\0b,c", 5), "TT", {std::string("a\0b", 3), "c"}},
        {"numbers by commas, blanks and line ends",
         "1,-2, 3 4\r\n+5 ,6 \r\n7",
         "NNNNNNN",
         {"1", "-2", "3", "4", "5", "6", "7"}},
        {"fractions rounded, halves to even",
         "2.5,3.5,-2.5,12.6,1e2,-0.4",
         "NNNNNN",
         {"2", "4", "-2", "13", "100", "0"}},
        {"out of range clamped",
         "40000,-40000,99999999999999999999,1e999,-1e999",
         "NNNNN",
         {"32767", "-32768", "32767", "32767", "-32768"}},
        {"text where a number belongs",
         "abc,12abc,\"7\",,0x1A,inf",
         "NNNNNN",
         {"0", "12", "7", "0", "0", "0"}},
        {"form-like record",
         "\"4d00,1b\",1,0\r\n2,10,\"Codi:\",3,0,30,0,1,1\r\n",
         "TNNNNTNNNNNN",
         {"4d00,1b", "1", "0", "2", "10", "Codi:", "3", "0", "30", "0", "1", "1"}},
        {"items past the end", "x", "TNT", {"x", "0", ""}},
    };
    for (const Case& c : cases) {
        ItemReader reader(c.content);
        EXPECT_EQ(ReadItems(reader, c.kinds), c.expected) << c.name;
        EXPECT_TRUE(reader.AtEnd()) << c.name;
    }
}

// Reading "b" also takes the trailing line end, so AtEnd is true with no item left. Reads past the
// end return false and reset their output: the text to empty, and the number from 5 to 0.
TEST(ItemReader, ReportsTheEndAfterTheLastItem) {
    ItemReader reader("a,b\r\n");
    Text text;
    EXPECT_TRUE(reader.ReadText(text));
    EXPECT_FALSE(reader.AtEnd());
    EXPECT_TRUE(reader.ReadText(text));
    EXPECT_TRUE(reader.AtEnd());  // the line end went with the last item
    EXPECT_FALSE(reader.ReadText(text));
    EXPECT_EQ(text, "");
    std::int16_t number = 5;
    EXPECT_FALSE(reader.ReadNumber(number));
    EXPECT_EQ(number, 0);
}

// A line whose first non-blank character is an apostrophe is a comment. The lambda peeks at each
// line and skips it until a line that is not one, so the commas inside comments never become
// items.
TEST(ItemReader, CommentLinesCanBeSkippedBeforeARecord) {
    ItemReader reader("' counts\r\n   'indented comment\r\n2,3\r\n' form 1\r\n\"1b\",1\r\n");
    auto skip_comments = [&reader] {
        while (!reader.AtEnd()) {
            Text line = reader.PeekLine();
            std::size_t first = line.find_first_not_of(' ');
            if (first == Text::npos || line[first] != '\'') break;
            reader.SkipLine();
        }
    };
    skip_comments();
    EXPECT_EQ(reader.PeekLine(), "2,3");
    EXPECT_EQ(reader.PeekLine(), "2,3");  // peeking consumes nothing
    EXPECT_EQ(ReadItems(reader, "NN"), (std::vector<Text>{"2", "3"}));
    skip_comments();
    EXPECT_EQ(ReadItems(reader, "TN"), (std::vector<Text>{"1b", "1"}));
    EXPECT_TRUE(reader.AtEnd());
    reader.SkipLine();  // harmless at the end
    EXPECT_EQ(reader.PeekLine(), "");
}

// The input holds three 100000-byte items: an unquoted one, a quoted one left open until its line
// end, and a last one read as a number. That last one gives 0, since it starts with no number.
TEST(ItemReader, VeryLongItems) {
    const std::string long_text(100000, 'x');
    ItemReader reader(long_text + ",5\r\n\"" + long_text + "\r\n" + long_text);
    EXPECT_EQ(ReadItems(reader, "TNTN"), (std::vector<Text>{long_text, "5", long_text, "0"}));
    EXPECT_TRUE(reader.AtEnd());
}

// Every read that is not at the end consumes input, so no byte sequence can
// make a reader loop forever.
TEST(ItemReader, RandomBytesAlwaysReachTheEnd) {
    // A fixed seed makes every run feed the same 500 inputs, so a failure can be repeated.
    std::mt19937 random(12345);
    const char alphabet[] = {'a', '1', '-',  '.',  'e',  ' ',  '\t',
                             ',', '"', '\r', '\n', '\0', '\'', '\xff'};
    for (int round = 0; round < 500; ++round) {
        std::string content(random() % 200, ' ');
        for (char& c : content) c = alphabet[random() % sizeof alphabet];
        ItemReader reader(content);
        std::size_t reads = 0;
        while (!reader.AtEnd()) {
            // Every read must consume at least one byte, so a reader that stalls exceeds this
            // bound and fails instead of hanging the test.
            ASSERT_LE(++reads, content.size()) << "no progress on round " << round;
            Text text;
            std::int16_t number;
            if (random() % 2)
                reader.ReadText(text);
            else
                reader.ReadNumber(number);
        }
    }
}

// "1d2" gives 100, with d read as an exponent letter. "1E" stops at the bare exponent letter and
// gives 1. "0x1A" gives 0 from its leading 0, and "-0.5" rounds to even, to 0.
TEST(NumberText, LeadingNumberAndRounding) {
    struct Case {
        const char* text;
        std::int16_t expected;
    } const cases[] = {
        {"  12.6abc", 13},  {"abc", 0},    {"", 0},          {"-", 0},           {".", 0},
        {"+7", 7},          {"1e3", 1000}, {"1E", 1},        {"1d2", 100},       {"1e-1", 0},
        {"0x1A", 0},        {"inf", 0},    {"nan", 0},       {"2.5", 2},         {"3.5", 4},
        {"-0.5", 0},        {".7", 1},     {"99999", 32767}, {"-99999", -32768}, {"32767", 32767},
        {"-32768", -32768}, {"1 2", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundToInt16(LeadingNumber(c.text)), c.expected) << c.text;
    EXPECT_EQ(RoundToInt16(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(RoundToInt16(std::numeric_limits<double>::infinity()), 32767);
    EXPECT_EQ(RoundToInt16(-std::numeric_limits<double>::infinity()), -32768);
}
