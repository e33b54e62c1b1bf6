/*
 * Builds two 256-entry byte tables at compile time and picks one on each FoldUpper call by the
 * global FoldAccents flag. The accent-keeping table upper-cases, and the accent-stripping table
 * upper-cases and reduces letters to a base letter. IsAllChar and ZeroPadNumber stand on their
 * own. ZeroPadNumber rounds the value, then writes its digits from the right into a text already
 * filled with zeros.
 */
#include "console/text_helpers.h"

#include <array>
#include <cmath>

// Read anew on each FoldUpper call, so a change affects only later calls; kFalse selects the
// keeping table and any other value the stripping one.
std::int16_t FoldAccents = kFalse;

namespace {

using FoldTable = std::array<std::uint8_t, 256>;

// Accent-keeping: ASCII letters and the small accented letters of the code
// page become their capitals; everything else stays.
constexpr FoldTable BuildKeepingTable() {
    FoldTable table{};
    // Identity first, so every code that no later step overwrites maps to itself.
    for (int c = 0; c < 256; ++c) table[c] = static_cast<std::uint8_t>(c);
    for (int c = 'a'; c <= 'z'; ++c) table[c] = static_cast<std::uint8_t>(c - 32);
    constexpr std::uint8_t pairs[][2] = {
        {129, 154}, {130, 144}, {131, 182}, {132, 142}, {133, 183}, {134, 143}, {135, 128},
        {136, 210}, {137, 211}, {138, 212}, {139, 216}, {140, 215}, {141, 222}, {145, 146},
        {147, 226}, {148, 153}, {149, 227}, {150, 234}, {151, 235}, {160, 181}, {161, 214},
        {162, 224}, {163, 233}, {164, 165}, {198, 199}, {208, 209}, {228, 229}, {236, 237},
    };
    for (const auto& pair : pairs) table[pair[0]] = pair[1];
    return table;
}

// Accent-stripping: letters of both cases become plain capitals; accented
// letters their base letter; the other symbols of 64..237 a blank.
constexpr FoldTable BuildStrippingTable() {
    FoldTable table{};
    for (int c = 0; c < 256; ++c) table[c] = static_cast<std::uint8_t>(c);
    // Blanking comes before the letters and groups so that those steps override it. A symbol such
    // as '@' (64) ends up a blank.
    for (int c = 64; c <= 237; ++c) table[c] = ' ';
    for (int c = 'A'; c <= 'Z'; ++c) table[c] = static_cast<std::uint8_t>(c);
    for (int c = 'a'; c <= 'z'; ++c) table[c] = static_cast<std::uint8_t>(c - 32);
    struct Group {
        char letter;
        std::uint8_t codes[14];  // 0 ends the list
    };
    constexpr Group groups[] = {
        {'C', {128, 135}},
        {'U', {129, 150, 151, 154, 163, 233, 234, 235}},
        {'E', {130, 136, 137, 138, 144, 210, 211, 212, 213}},
        {'A', {131, 132, 133, 134, 142, 143, 145, 146, 160, 166, 181, 182, 183, 198}},
        {'A', {199}},
        {'I', {139, 140, 141, 161, 214, 215, 216, 222}},
        {'O', {147, 148, 149, 153, 155, 157, 162, 167, 224, 226, 227, 228, 229}},
        {'Y', {152, 236, 237}},
        {'N', {164, 165}},
        {'D', {208, 209}},
        {'S', {225}},
        {'T', {231, 232}},
    };
    // Unused slots of a group are zero-initialised, so skipping 0 writes only the listed codes.
    for (const Group& group : groups)
        for (std::uint8_t code : group.codes)
            if (code != 0) table[code] = static_cast<std::uint8_t>(group.letter);
    return table;
}

// Evaluated at compile time; both tables are fixed for the whole run.
constexpr FoldTable kKeepAccents = BuildKeepingTable();
constexpr FoldTable kStripAccents = BuildStrippingTable();

}  // namespace

std::int16_t IsAllChar(const Text& text, std::int16_t character) {
    // Each byte is compared as 0..255, so a character outside that range matches nothing and only
    // an empty text gives kTrue.
    for (char c : text)
        if (static_cast<unsigned char>(c) != character) return kFalse;
    return kTrue;
}

Text ZeroPadNumber(double value, std::int16_t width) {
    if (width <= 0) return Text();
    // Rounds half away from zero on the magnitude: -7.5 gives 7.5 + 0.5, floored to 8. NaN and
    // infinities become 0, giving all zeros.
    double whole = std::isfinite(value) ? std::floor(std::fabs(value) + 0.5) : 0.0;
    Text digits(static_cast<std::size_t>(width), '0');
    // Digit by digit from the right; only the rightmost width digits count.
    for (int at = width - 1; at >= 0 && whole >= 1; --at) {
        const double rest = std::fmod(whole, 10.0);
        digits[static_cast<std::size_t>(at)] = static_cast<char>('0' + static_cast<int>(rest));
        whole = std::floor(whole / 10.0);
    }
    return digits;
}

Text FoldUpper(const Text& text) {
    const FoldTable& table = FoldAccents == kFalse ? kKeepAccents : kStripAccents;
    Text out = text;
    // The byte is cast to unsigned char before indexing, so bytes above 127 index 128..255 and
    // never a negative slot.
    for (char& c : out) c = static_cast<char>(table[static_cast<unsigned char>(c)]);
    return out;
}
