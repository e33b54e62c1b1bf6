/*
 * Checks that SortImage turns a raw key value into bytes whose plain string comparison gives the
 * order the key defines, and that a create buffer survives FileSpecBuffer, ParseFileSpec and
 * StatAnswer. Each ordering case builds a spec of 8-byte records from its own segments, images
 * both values with the spec's first key and compares the images. The round-trip test checks the
 * buffer's size, the keys and flags read back, the collating table, the owner hidden by Stat and
 * the record count Stat reports.
 */
#include <gtest/gtest.h>

#include "recman_fixture.h"

using namespace recman_test;

namespace {

// Each case: a key definition and two raw key values in the order the key
// must sort them (less: true when a must come first, false when equal).
TEST(SortImage, OrdersAsTheKeyDefines) {
    // order is checked against the three-way comparison of the two images, not of the raw values.
    struct Case {
        const char* what;
        std::vector<Seg> segments;
        bool collating;
        std::string a, b;
        int order;  // -1 a before b, 0 same, 1 a after b
    };
    // 0x0100 stored little-endian is the bytes 00 01 and 0x00FF is FF 00; the raw first bytes
    // would put 0x0100 first, so the image must reorder binary bytes.
    const Case cases[] = {
        {"binary little-endian 0x0100 after 0x00FF",
         {{0, 2, kSegBinary}},
         false,
         std::string("\x00\x01", 2),
         std::string("\xFF\x00", 2),
         1},
        {"binary 1 before 2",
         {{0, 2, kSegBinary}},
         false,
         std::string("\x01\x00", 2),
         std::string("\x02\x00", 2),
         -1},
        {"string compares bytes left to right", {{0, 3, 0}}, false, "abc", "abd", -1},
        {"string lower case after upper without collating", {{0, 3, 0}}, false, "abc", "ABD", 1},
        {"collated ignores case", {{0, 3, kSegAlternate}}, true, "abc", "ABD", -1},
        {"collated equal across case", {{0, 3, kSegAlternate}}, true, "abc", "ABC", 0},
        {"two segments: the first decides",
         {{0, 1, kSegContinued}, {1, 2, kSegBinary}},
         false,
         std::string("A\xFF\x00", 3),
         std::string("B\x00\x01", 3),
         -1},
        {"two segments: binary second breaks the tie",
         {{0, 1, kSegContinued}, {1, 2, kSegBinary}},
         false,
         std::string("A\x00\x01", 3),
         std::string("A\xFF\x00", 3),
         1},
    };
    for (const Case& c : cases) {
        // collating is passed to MakeSpec, and the kSegAlternate segments are compared case-blind
        // only in the cases that turn it on.
        const FileSpec spec = MakeSpec(8, {c.segments}, c.collating);
        const std::string ia = SortImage(spec, spec.keys[0], c.a);
        const std::string ib = SortImage(spec, spec.keys[0], c.b);
        // std::string compares char by char as unsigned char, so 0xFF sorts after 0x00 here.
        const int cmp = ia < ib ? -1 : (ia == ib ? 0 : 1);
        EXPECT_EQ(cmp, c.order) << c.what;
    }
}

TEST(SortImage, ShortValueIsPaddedWithZeros) {
    const FileSpec spec = MakeSpec(8, {{{0, 2, kSegBinary}}});
    // An empty value still gives an image as long as the segment: two zero bytes.
    EXPECT_EQ(SortImage(spec, spec.keys[0], ""), std::string(2, '\0'));
    // Bytes 01 02 come back as 02 01, the little-endian value turned most significant byte first.
    EXPECT_EQ(SortImage(spec, spec.keys[0], std::string("\x01\x02", 2)),
              std::string("\x02\x01", 2));
}

TEST(FileSpecBuffer, StatAnswerRoundTripsTheCreateBuffer) {
    // 44-byte records; the first key has two segments, 2 bytes with duplicates and continued and 7
    // bytes alternate, and the second key one 4-byte binary segment.
    FileSpec spec = MakeSpec(
        44,
        {{{0, 2, kSegDuplicates | kSegContinued}, {2, 7, kSegAlternate}}, {{10, 4, kSegBinary}}},
        true);
    spec.owner = "ABCD";
    const std::string buffer = FileSpecBuffer(spec);
    // A 16-byte header, one 16-byte block for each of the three segments, then 265 bytes more.
    ASSERT_EQ(buffer.size(), 16u + 3 * 16 + 265);
    FileSpec back;
    ASSERT_EQ(ParseFileSpec(buffer.data(), static_cast<std::uint32_t>(buffer.size()), back), 0);
    EXPECT_EQ(back.owner, "ABCD");
    ASSERT_EQ(back.keys.size(), 2u);
    // The first key's length is the sum of its segments, 2 + 7.
    EXPECT_EQ(back.keys[0].length, 9);
    EXPECT_TRUE(back.keys[0].duplicates);
    EXPECT_FALSE(back.keys[1].duplicates);
    EXPECT_EQ(back.collating['q'], 'Q');
    const std::string stat = StatAnswer(back, 70000);
    EXPECT_EQ(stat.substr(12, 4), std::string(4, '\0')) << "Stat never shows the owner";
    // The record count is read little-endian from bytes 6, 7 and 8: 70000 is 0x011170, the bytes
    // 70 11 01.
    EXPECT_EQ(static_cast<unsigned char>(stat[6]) | static_cast<unsigned char>(stat[7]) << 8 |
                  static_cast<unsigned char>(stat[8]) << 16,
              70000);
    // The segment block flags as a reader of Stat walks them.
    EXPECT_EQ(stat[16 + 4] & (kSegContinued | kSegDuplicates), kSegContinued | kSegDuplicates);
    EXPECT_EQ(stat[32 + 4] & kSegContinued, 0);
    // The byte right after the three segment blocks is the collating signature.
    EXPECT_EQ(static_cast<unsigned char>(stat[16 + 48]), kRmCollatingSignature);
}

}  // namespace
