/*
 * Converts text between UTF-8 and code page 850 for the tool's CSV files. Printable ASCII maps to
 * itself. Codes 128 to 255 map through kHigh in both directions: Cp850Of searches the table, and
 * Cp850ToUtf8 indexes it. DecodeAt is the strict UTF-8 reader shared by IsUtf8 and Utf8ToCp850.
 * Both stop at the first bad sequence and report its byte offset.
 */
#include "code_page.h"

#include <cstdint>

namespace {

// Unicode of the codes 128..255 (213: the euro sign).
constexpr std::uint16_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557,
    0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB,
    0x00C8, 0x20AC, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9,
    0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0};

// Returns -1 for any code point with no code page 850 form here, including control characters
// below 0x20 and 0x7F, so these never reach a record.
int Cp850Of(std::uint32_t code_point) {
    if (code_point >= 0x20 && code_point < 0x7F) return static_cast<int>(code_point);
    // This is a linear search over the 128 table entries. The first match gives the code, for
    // example the table's entry at index 85 gives 213.
    for (int i = 0; i < 128; ++i) {
        if (kHigh[i] == code_point) return 128 + i;
    }
    return -1;
}

// Writes at most three bytes. That is enough because every value passed in is below 0x10000:
// either a byte below 128 or a kHigh entry.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

namespace {

// The code point of the UTF-8 sequence at utf8[i] and its length in
// bytes; false when no valid UTF-8 sequence starts there.
bool DecodeAt(const std::string& utf8, std::size_t i, std::uint32_t& cp, int& length) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    const int extra = lead < 0x80             ? 0
                      : (lead & 0xE0) == 0xC0 ? 1
                      : (lead & 0xF0) == 0xE0 ? 2
                      : (lead & 0xF8) == 0xF0 ? 3
                                              : -1;
    // The check rejects a sequence cut off by the end of the text. For a three-byte lead at i = 1
    // in a text of 3 bytes, 1 + 2 >= 3 fails. It never fails for ASCII, because i is always below
    // the size.
    if (extra < 0 || i + extra >= utf8.size() + (extra == 0 ? 1 : 0)) return false;
    cp = extra == 0 ? lead : extra == 1 ? lead & 0x1F : extra == 2 ? lead & 0x0F : lead & 0x07;
    for (int k = 1; k <= extra; ++k) {
        const unsigned char c = static_cast<unsigned char>(utf8[i + k]);
        if ((c & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (c & 0x3F);
    }
    // An overlong form (C0 AF for "/") is not UTF-8, whatever it decodes to.
    static const std::uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    // This also rejects values above U+10FFFF and the surrogate range D800 to DFFF, which are not
    // characters.
    if (cp < kLeast[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    length = extra + 1;
    return true;
}

}  // namespace

bool IsUtf8(const std::string& text, std::size_t& bad_offset) {
    std::uint32_t cp = 0;
    int length = 0;
    // length is only read after DecodeAt has succeeded and set it, so the loop always moves
    // forward by a whole sequence.
    for (std::size_t i = 0; i < text.size(); i += static_cast<std::size_t>(length)) {
        if (!DecodeAt(text, i, cp, length)) {
            bad_offset = i;
            return false;
        }
    }
    return true;
}

bool Utf8ToCp850(const std::string& utf8, std::string& cp850, std::size_t& bad_offset) {
    cp850.clear();
    std::uint32_t cp = 0;
    int length = 0;
    for (std::size_t i = 0; i < utf8.size(); i += static_cast<std::size_t>(length)) {
        // Both a malformed sequence and a character without a form report the offset of that
        // character's first byte.
        const int code = DecodeAt(utf8, i, cp, length) ? Cp850Of(cp) : -1;
        if (code < 0) {
            bad_offset = i;
            return false;
        }
        cp850 += static_cast<char>(code);
    }
    return true;
}

std::string Cp850ToUtf8(const std::string& cp850) {
    std::string out;
    for (const char ch : cp850) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // Bytes below 128, control bytes included, pass through unchanged.
        AppendUtf8(out, c < 128 ? c : kHigh[c - 128]);
    }
    return out;
}
