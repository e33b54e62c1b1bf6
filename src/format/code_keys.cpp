/*
 * Turns a dotted code into a string of fixed-width digit groups handed to PackDigits, and checks a
 * typed number character by character; GroupDigits reads one group's number for CodeToPacked.
 */
#include "format/code_keys.h"

#include <algorithm>

#include "app/packed_digits.h"

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The digits of the group's numeric value, without sign or leading zeros,
// in width digits: zero-padded on the left or cut to the rightmost ones.
Text GroupDigits(const Text& code, std::size_t begin, std::size_t end, std::size_t width) {
    std::size_t i = begin;
    while (i < end && code[i] == ' ') ++i;
    if (i < end && (code[i] == '-' || code[i] == '+')) ++i;
    while (i < end && code[i] == '0') ++i;
    std::size_t stop = i;
    while (stop < end && IsDigit(code[stop])) ++stop;
    const std::size_t count = stop - i;
    // Longer values keep their rightmost digits: "1234567" at width 4 gives "4567".
    if (count >= width) return code.substr(stop - width, width);
    return Text(width - count, '0') + code.substr(i, count);
}

}  // namespace

Text CodeToPacked(const Text& code) {
    const std::size_t dots = static_cast<std::size_t>(std::count(code.begin(), code.end(), '.'));
    // An 11-character code with one dot, such as "123456.7890", gets six digits for its first
    // group, giving "1234567890".
    const bool wide_first = (code.size() == 6 && dots == 0) || (code.size() == 11 && dots <= 1);

    Text digits;
    std::size_t begin = 0;
    for (bool first = true;; first = false) {
        const std::size_t dot = code.find('.', begin);
        const std::size_t end = dot == Text::npos ? code.size() : dot;
        // What follows the last dot counts only when it holds something.
        const bool blank_rest = code.find_first_not_of(' ', begin) == Text::npos;
        // The first group is always written, even when blank: an empty code gives "0000".
        if (first || !(dot == Text::npos && blank_rest))
            digits += GroupDigits(code, begin, end, first && wide_first ? 6 : 4);
        if (dot == Text::npos) break;
        begin = dot + 1;
    }
    return PackDigits(digits);
}

std::int16_t CheckNumberText(const Text& text, const Text& allowed) {
    bool point_allowed = allowed.find('.') != Text::npos;
    bool sign_allowed = allowed.find_first_of("-+") != Text::npos;
    std::int16_t result = 0;
    // A fault leaves result at -1 for the rest of the scan; blanks do not end the sign's
    // allowance, so "  -5" passes while "5-" fails.
    for (char c : text) {
        if (c == '+' || c == '-') {
            if (!sign_allowed) result = -1;
            sign_allowed = false;
        } else if (c == '.') {
            if (!point_allowed) result = -1;
            point_allowed = false;
            sign_allowed = false;
        } else if (IsDigit(c)) {
            sign_allowed = false;
        } else if (c != ' ') {
            result = -1;
        }
    }
    return result;
}
