/*
 * Converts between the program's code page 850 bytes and Unicode. A forward table gives the code
 * point shown for each byte, and a reverse table is built from it at compile time to map code
 * points back to bytes. AppendUtf8 and DecodeUtf8 encode and decode one UTF-8 sequence at a time.
 * Cp850ToUtf8 and Utf8ToCp850 run them over whole texts. On the way back, characters with no byte
 * are dropped, and so are malformed bytes, which decode to U+FFFD.
 */
#include "app/cp850.h"

#include <array>

namespace {

// Code page 850 with the PC glyphs for the control codes and the euro at 213.
constexpr char16_t kToUnicode[256] = {
    // 0x00: blank, then the PC glyphs of the control codes
    0x0020,
    0x263A,
    0x263B,
    0x2665,
    0x2666,
    0x2663,
    0x2660,
    0x2022,
    0x25D8,
    0x25CB,
    0x25D9,
    0x2642,
    0x2640,
    0x266A,
    0x266B,
    0x263C,
    0x25BA,
    0x25C4,
    0x2195,
    0x203C,
    0x00B6,
    0x00A7,
    0x25AC,
    0x21A8,
    0x2191,
    0x2193,
    0x2192,
    0x2190,
    0x221F,
    0x2194,
    0x25B2,
    0x25BC,
    // 0x20..0x7E: ASCII
    0x0020,
    0x0021,
    0x0022,
    0x0023,
    0x0024,
    0x0025,
    0x0026,
    0x0027,
    0x0028,
    0x0029,
    0x002A,
    0x002B,
    0x002C,
    0x002D,
    0x002E,
    0x002F,
    0x0030,
    0x0031,
    0x0032,
    0x0033,
    0x0034,
    0x0035,
    0x0036,
    0x0037,
    0x0038,
    0x0039,
    0x003A,
    0x003B,
    0x003C,
    0x003D,
    0x003E,
    0x003F,
    0x0040,
    0x0041,
    0x0042,
    0x0043,
    0x0044,
    0x0045,
    0x0046,
    0x0047,
    0x0048,
    0x0049,
    0x004A,
    0x004B,
    0x004C,
    0x004D,
    0x004E,
    0x004F,
    0x0050,
    0x0051,
    0x0052,
    0x0053,
    0x0054,
    0x0055,
    0x0056,
    0x0057,
    0x0058,
    0x0059,
    0x005A,
    0x005B,
    0x005C,
    0x005D,
    0x005E,
    0x005F,
    0x0060,
    0x0061,
    0x0062,
    0x0063,
    0x0064,
    0x0065,
    0x0066,
    0x0067,
    0x0068,
    0x0069,
    0x006A,
    0x006B,
    0x006C,
    0x006D,
    0x006E,
    0x006F,
    0x0070,
    0x0071,
    0x0072,
    0x0073,
    0x0074,
    0x0075,
    0x0076,
    0x0077,
    0x0078,
    0x0079,
    0x007A,
    0x007B,
    0x007C,
    0x007D,
    0x007E,
    0x2302,
    // 0x80
    0x00C7,
    0x00FC,
    0x00E9,
    0x00E2,
    0x00E4,
    0x00E0,
    0x00E5,
    0x00E7,
    0x00EA,
    0x00EB,
    0x00E8,
    0x00EF,
    0x00EE,
    0x00EC,
    0x00C4,
    0x00C5,
    // 0x90
    0x00C9,
    0x00E6,
    0x00C6,
    0x00F4,
    0x00F6,
    0x00F2,
    0x00FB,
    0x00F9,
    0x00FF,
    0x00D6,
    0x00DC,
    0x00F8,
    0x00A3,
    0x00D8,
    0x00D7,
    0x0192,
    // 0xA0
    0x00E1,
    0x00ED,
    0x00F3,
    0x00FA,
    0x00F1,
    0x00D1,
    0x00AA,
    0x00BA,
    0x00BF,
    0x00AE,
    0x00AC,
    0x00BD,
    0x00BC,
    0x00A1,
    0x00AB,
    0x00BB,
    // 0xB0
    0x2591,
    0x2592,
    0x2593,
    0x2502,
    0x2524,
    0x00C1,
    0x00C2,
    0x00C0,
    0x00A9,
    0x2563,
    0x2551,
    0x2557,
    0x255D,
    0x00A2,
    0x00A5,
    0x2510,
    // 0xC0
    0x2514,
    0x2534,
    0x252C,
    0x251C,
    0x2500,
    0x253C,
    0x00E3,
    0x00C3,
    0x255A,
    0x2554,
    0x2569,
    0x2566,
    0x2560,
    0x2550,
    0x256C,
    0x00A4,
    // 0xD0 (0xD5 is the euro sign)
    0x00F0,
    0x00D0,
    0x00CA,
    0x00CB,
    0x00C8,
    0x20AC,
    0x00CD,
    0x00CE,
    0x00CF,
    0x2518,
    0x250C,
    0x2588,
    0x2584,
    0x00A6,
    0x00CC,
    0x2580,
    // 0xE0
    0x00D3,
    0x00DF,
    0x00D4,
    0x00D2,
    0x00F5,
    0x00D5,
    0x00B5,
    0x00FE,
    0x00DE,
    0x00DA,
    0x00DB,
    0x00D9,
    0x00FD,
    0x00DD,
    0x00AF,
    0x00B4,
    // 0xF0
    0x00AD,
    0x00B1,
    0x2017,
    0x00BE,
    0x00B6,
    0x00A7,
    0x00F7,
    0x00B8,
    0x00B0,
    0x00A8,
    0x00B7,
    0x00B9,
    0x00B3,
    0x00B2,
    0x25A0,
    0x00A0,
};

// Reverse table: code points up to U+26FF in pages of 256, 0 = unmapped.
// Bytes are entered from 255 down and an entry is never overwritten, so a
// code point two bytes share belongs to the printable (higher) code.
constexpr unsigned kPages = 0x27;

// Indexed first by the high byte of a code point and then by its low byte. The braces zero every
// slot, so 0 means unmapped.
struct ReverseTable {
    std::array<std::array<std::uint8_t, 256>, kPages> pages{};
};

// The loop stops at 1, so byte 0 is never entered and a zero slot can keep meaning unmapped. The
// nonzero test lets the code entered first, which is the higher one, keep a shared slot. Every
// code point in kToUnicode must be below kPages * 256, or cp >> 8 indexes past the last page.
constexpr ReverseTable BuildReverse() {
    ReverseTable table{};
    for (int code = 255; code >= 1; --code) {
        const char16_t cp = kToUnicode[code];
        std::uint8_t& slot = table.pages[cp >> 8][cp & 0xFF];
        if (slot == 0) slot = static_cast<std::uint8_t>(code);
    }
    return table;
}

// Being constexpr, the reverse table is complete before any code runs, so there is no start-up
// order to keep.
constexpr ReverseTable kReverse = BuildReverse();

}  // namespace

// Any uint8_t is a valid index into the 256 entries, so there is no range check.
char32_t Cp850ToUnicode(std::uint8_t code) {
    return kToUnicode[code];
}

// Code points beyond the table give 0 before the index is formed. Example: U+20AC takes page 0x20,
// slot 0xAC, and gives 213, the euro.
std::uint8_t UnicodeToCp850(char32_t code_point) {
    if (code_point >= kPages * 256u) return 0;
    return kReverse.pages[code_point >> 8][code_point & 0xFF];
}

// Surrogates and values above U+10FFFF become U+FFFD first, so the four branches only see
// encodable values. Example: U+20AC is below 0x10000, so it takes three bytes: E2, 0x80 | ((0x20AC
// >> 6) & 0x3F) = 82, 0x80 | 0x2C = AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// A lead of 0x80..0xC1 or 0xF5..0xFF is taken as one malformed byte. C0 and C1 could only start
// overlong forms of values below 0x80.
std::size_t DecodeUtf8(const unsigned char* bytes, std::size_t size, char32_t& cp) {
    if (size == 0) return 0;
    const unsigned char lead = bytes[0];
    std::size_t length;
    char32_t value;
    char32_t minimum;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        cp = 0xFFFD;
        return 1;
    }
    for (std::size_t i = 1; i < length; ++i) {
        // A valid prefix cut off by the end of the buffer returns 0 rather than U+FFFD, so the
        // caller can wait for more bytes.
        if (i >= size) return 0;
        if ((bytes[i] & 0xC0) != 0x80) {
            cp = 0xFFFD;
            // Example: E2 41 returns 1 with U+FFFD, and the next call decodes 41 as 'A'.
            return i;  // the stray byte starts the next sequence
        }
        value = (value << 6) | (bytes[i] & 0x3F);
    }
    // The minimum rejects overlong forms. Example: E0 80 80 builds the value 0, which is below
    // 0x800, so it gives U+FFFD but still takes all 3 bytes.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) value = 0xFFFD;
    cp = value;
    return length;
}

std::string Cp850ToUtf8(const Text& text) {
    std::string out;
    // Each byte gives at least one UTF-8 byte, so the input size is a lower bound.
    out.reserve(text.size());
    for (unsigned char c : text) AppendUtf8(out, Cp850ToUnicode(c));
    return out;
}

Text Utf8ToCp850(const std::string& utf8) {
    Text out;
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    std::size_t at = 0;
    while (at < utf8.size()) {
        char32_t cp = 0;
        // Apart from the 0 case, used is at least 1, so the loop always advances.
        std::size_t used = DecodeUtf8(bytes + at, utf8.size() - at, cp);
        if (used == 0) break;  // truncated at the end
        at += used;
        // Control characters are kept as they are (line ends, tabs).
        std::uint8_t code = cp < 0x20 ? static_cast<std::uint8_t>(cp) : UnicodeToCp850(cp);
        // An unmapped character, U+FFFD from a malformed sequence, and a decoded NUL all give 0,
        // so all three are dropped.
        if (code != 0) out += static_cast<char>(code);
    }
    return out;
}
