#include "format/number_format.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "format/user_settings.h"

namespace {

bool SettingsLoaded = false;
char DecCaracter = '\'';
char MilCaracter = '.';

// The first character of a setting; the default when the value is blank.
char FirstCharacterOr(const Text& value, char fallback) {
    if (value.find_first_not_of(' ') == Text::npos) return fallback;
    return value[0];
}

void LoadNumberSettings() {
    if (SettingsLoaded) return;
    DecCaracter = FirstCharacterOr(ReadUserSetting("DecCaracter"), '\'');
    MilCaracter = FirstCharacterOr(ReadUserSetting("MilCaracter"), '.');
    SettingsLoaded = true;
}

bool IsDigitPlace(char c) {
    return c == '9' || c == 'Z' || c == 'z' || c == '*';
}

const double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The decimal digits of magnitude x 10^places rounded to an integer, halves
// to even, judged on the exact binary value of magnitude (so 2.675, which is
// really 2.67499999..., gives 267 at two places). No leading zeros; the
// empty text for 0.
Text ScaledDigits(double magnitude, std::size_t places) {
    // Fast path: below 2^40 the product is within 2^-13 of the exact one, so
    // unless its fraction lies near one half, rounding it rounds the exact
    // value the same way.
    if (places <= 22) {
        const double scaled = magnitude * kPowersOfTen[places];
        if (scaled < 1099511627776.0) {
            const double whole = std::floor(scaled);
            const double fraction = scaled - whole;
            if (std::fabs(fraction - 0.5) > 1.0 / 2048) {
                std::uint64_t n = static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
                char buffer[24];
                char* end = buffer + sizeof buffer;
                char* p = end;
                while (n > 0) {
                    *--p = static_cast<char>('0' + n % 10);
                    n /= 10;
                }
                return Text(p, end);
            }
        }
    }
    // The C library prints the exact binary value, rounding ties to even.
    Text printed(330 + places, '\0');
    const int length =
        std::snprintf(printed.data(), printed.size(), "%.*f", static_cast<int>(places), magnitude);
    printed.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    Text digits;
    digits.reserve(printed.size());
    for (char c : printed) {
        if (c >= '0' && c <= '9' && (c != '0' || !digits.empty())) digits += c;
    }
    return digits;
}

// The number shown without its mask: "-", the integer digits ("0" when
// there are none), DecCaracter and the decimals, right-aligned in width
// characters and cut on the right when longer; a row of "!" when the sign
// and integer digits alone do not fit.
Text PlainNumber(const Text& digits, std::size_t places, bool negative, std::size_t width) {
    Text integer = digits.size() > places ? digits.substr(0, digits.size() - places) : "0";
    if (integer.size() + (negative ? 1 : 0) > width) return Text(width, '!');
    Text plain = negative ? "-" + integer : integer;
    if (places > 0) {
        Text decimals = digits.size() > places ? digits.substr(digits.size() - places) : digits;
        plain += DecCaracter;
        plain += Text(places - decimals.size(), '0') + decimals;
    }
    if (plain.size() >= width) return plain.substr(0, width);
    return Text(width - plain.size(), ' ') + plain;
}

}  // namespace

void ResetNumberSettings() {
    SettingsLoaded = false;
    DecCaracter = '\'';
    MilCaracter = '.';
}

Text FormatNumber(const Text& mask, double value) {
    LoadNumberSettings();
    const std::ptrdiff_t length = static_cast<std::ptrdiff_t>(mask.size());
    if (!std::isfinite(value)) return Text(mask.size(), '!');

    const bool has_sign_place = mask.find_first_of("-+") != Text::npos;

    // D: the digit and sign places after the first point; P: the digit
    // places right after it, which set the rounding.
    std::ptrdiff_t decimal_places = 0;
    std::size_t rounding_places = 0;
    const std::size_t point = mask.find('.');
    if (point != Text::npos && point + 1 < mask.size()) {
        for (std::size_t i = point + 1; i < mask.size(); ++i)
            if (IsDigitPlace(mask[i]) || mask[i] == '-' || mask[i] == '+') ++decimal_places;
        for (std::size_t i = point + 1; i < mask.size() && IsDigitPlace(mask[i]); ++i)
            ++rounding_places;
    }

    const Text digits = ScaledDigits(std::fabs(value), rounding_places);
    const std::ptrdiff_t digit_count = static_cast<std::ptrdiff_t>(digits.size());
    // A value that rounds to zero has no sign to show: a floating minus
    // would take the place of its only "0" and show a lone "-".
    bool negative = value < 0 && !digits.empty();
    const bool is_zero = digits.empty();
    std::ptrdiff_t last_non_zero = 0;  // 1-based; 0 when all digits are zero
    for (std::ptrdiff_t k = digit_count; k >= 1; --k) {
        if (digits[k - 1] != '0') {
            last_non_zero = k;
            break;
        }
    }

    // Digits are placed from the last one backwards; x is the 1-based index
    // in digits of the next one, 0 or less when all are placed.
    std::ptrdiff_t x = decimal_places + digit_count - static_cast<std::ptrdiff_t>(rounding_places);
    auto digit_at = [&](std::ptrdiff_t k) -> char {
        return k >= 1 && k <= digit_count ? digits[k - 1] : '\0';
    };
    auto in_integer_part = [&](std::ptrdiff_t i) { return i < length - decimal_places; };

    // The fill state: the fill character of the last digit place written,
    // plus 256 when that place had no digit (decimals blanked).
    int fill = 0;
    Text out = mask;
    std::ptrdiff_t i = length;  // 1-based position being written
    for (; i >= 1 && x > 0; --i) {
        char& cell = out[i - 1];
        const char digit = digit_at(x);
        switch (mask[i - 1]) {
            case '9':
                cell = digit ? digit : '0';
                fill = 0;
                --x;
                break;
            case 'Z':
            case 'z':
                if (in_integer_part(i)) {
                    cell = digit ? digit : ' ';
                    fill = digit ? ' ' : ' ' + 256;
                } else if (x <= last_non_zero || decimal_places == 0) {
                    cell = digit ? digit : '0';
                    fill = digit ? ' ' : ' ' + 256;
                } else {
                    // Trailing zero decimals under "Z" are blanked.
                    cell = ' ';
                    fill = ' ' + 256;
                }
                --x;
                break;
            case '*':
                cell = digit ? digit : '*';
                fill = digit ? '*' : '*' + 256;
                --x;
                break;
            case '.':
                cell = fill >= 256 ? static_cast<char>(fill - 256) : DecCaracter;
                decimal_places = 0;
                break;
            case ',':
                cell = MilCaracter;
                break;
            case '-':
                cell = negative ? '-' : ' ';
                if (decimal_places > 0) --x;
                break;
            case '+':
                cell = negative ? '-' : '+';
                if (decimal_places > 0) --x;
                break;
            default:
                break;
        }
    }

    if (x > 0 || (negative && !has_sign_place && i < 1))
        return PlainNumber(digits, rounding_places, negative, mask.size());

    // The floating minus: a negative value without a sign place takes a "-"
    // in the first place of the second pass that is a "Z", "z", "*", "," or
    // an integer "9" (so -0.50 under "ZZ9.99" shows "  -'50").
    bool minus_pending = negative && !has_sign_place;
    for (; i >= 1; --i) {
        char& cell = out[i - 1];
        const char c = mask[i - 1];
        const bool takes_minus = minus_pending && (c == 'Z' || c == 'z' || c == '*' || c == ',' ||
                                                   (c == '9' && in_integer_part(i)));
        if (takes_minus) {
            cell = '-';
            minus_pending = false;
            negative = false;
            if (c == '9') fill = 0;
            continue;
        }
        switch (c) {
            case '9':
                cell = '0';
                fill = 0;
                break;
            case 'Z':
            case 'z':
                if (in_integer_part(i) || is_zero) {
                    cell = ' ';
                    fill = ' ' + 256;
                } else {
                    cell = '0';
                    fill = ' ';
                }
                break;
            case '*':
                cell = in_integer_part(i) ? '*' : '0';
                fill = '*';
                break;
            case ',':
                cell = fill != 0 ? static_cast<char>(fill & 255) : MilCaracter;
                break;
            case '.':
                cell = fill >= 256 ? static_cast<char>(fill - 256) : DecCaracter;
                break;
            case '-':
                cell = negative ? '-' : ' ';
                break;
            case '+':
                cell = negative ? '-' : '+';
                break;
            default:
                break;
        }
    }
    // Nowhere to put the minus: show the plain number rather than a negative
    // value without its sign.
    if (minus_pending) return PlainNumber(digits, rounding_places, true, mask.size());
    return out;
}
