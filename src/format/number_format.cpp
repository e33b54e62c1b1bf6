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

// What a point or thousands separator beside the last digit place written
// becomes. ch is the fill of that place: '\0' after a "9" (separators stay),
// ' ' after a "Z", '*' after a "*"; blanked says the place showed no digit,
// which fills a point beside it too.
struct Fill {
    char ch = '\0';
    bool blanked = false;
};

// The decimals of a mask: D, the digit and sign places after its first
// point; P, the digit places right after it, which set the rounding.
struct MaskDecimals {
    std::ptrdiff_t places = 0;
    std::size_t rounding_places = 0;
};

MaskDecimals ReadMaskDecimals(const Text& mask) {
    MaskDecimals decimals;
    const std::size_t point = mask.find('.');
    if (point == Text::npos || point + 1 >= mask.size()) return decimals;
    for (std::size_t i = point + 1; i < mask.size(); ++i)
        if (IsDigitPlace(mask[i]) || mask[i] == '-' || mask[i] == '+') ++decimals.places;
    for (std::size_t i = point + 1; i < mask.size() && IsDigitPlace(mask[i]); ++i)
        ++decimals.rounding_places;
    return decimals;
}

// The 1-based index in digits of the last digit that is not "0"; 0 when
// there is none.
std::ptrdiff_t LastNonZero(const Text& digits) {
    const std::size_t last = digits.find_last_not_of('0');
    return last == Text::npos ? 0 : static_cast<std::ptrdiff_t>(last) + 1;
}

// The mask written from its last place towards its first, in two passes
// that share the place reached and the fill.
struct MaskWriter {
    MaskWriter(const Text& mask_text, std::ptrdiff_t decimal_places_of_mask, bool is_negative)
        : mask(mask_text),
          out(mask_text),
          length(static_cast<std::ptrdiff_t>(mask_text.size())),
          at(length),
          decimal_places(decimal_places_of_mask),
          negative(is_negative) {}

    const Text& mask;
    Text out;  // literals are already in place
    const std::ptrdiff_t length;
    std::ptrdiff_t at;  // 1-based place being written; below 1 when done
    // D until the first pass writes the point, then 0: places from the
    // point on count as the integer part from there.
    std::ptrdiff_t decimal_places;
    bool negative;
    Fill fill;

    bool InIntegerPart(std::ptrdiff_t place) const { return place < length - decimal_places; }
    char Point() const { return fill.blanked ? fill.ch : DecCaracter; }
};

// The first pass: the digits, from the last one backwards, into the digit
// places, with the separators and sign places met on the way; stops when
// every digit is placed. False when the mask ran out first.
bool PlaceDigits(MaskWriter& w, const Text& digits, std::size_t rounding_places) {
    const std::ptrdiff_t digit_count = static_cast<std::ptrdiff_t>(digits.size());
    const std::ptrdiff_t last_non_zero = LastNonZero(digits);
    // x: the 1-based index in digits of the next one to place, 0 or less
    // when all are placed. It starts past the digits by as many places as
    // the mask has sign places after its point.
    std::ptrdiff_t x =
        w.decimal_places + digit_count - static_cast<std::ptrdiff_t>(rounding_places);
    auto digit_at = [&](std::ptrdiff_t k) -> char {
        return k >= 1 && k <= digit_count ? digits[k - 1] : '\0';
    };
    for (; w.at >= 1 && x > 0; --w.at) {
        char& cell = w.out[w.at - 1];
        const char digit = digit_at(x);
        switch (w.mask[w.at - 1]) {
            case '9':
                cell = digit ? digit : '0';
                w.fill = {};
                --x;
                break;
            case 'Z':
            case 'z':
                if (w.InIntegerPart(w.at)) {
                    cell = digit ? digit : ' ';
                    w.fill = {' ', !digit};
                } else if (x <= last_non_zero || w.decimal_places == 0) {
                    cell = digit ? digit : '0';
                    w.fill = {' ', !digit};
                } else {
                    // Trailing zero decimals under "Z" are blanked.
                    cell = ' ';
                    w.fill = {' ', true};
                }
                --x;
                break;
            case '*':
                cell = digit ? digit : '*';
                w.fill = {'*', !digit};
                --x;
                break;
            case '.':
                cell = w.Point();
                w.decimal_places = 0;
                break;
            case ',':
                cell = MilCaracter;
                break;
            case '-':
                cell = w.negative ? '-' : ' ';
                if (w.decimal_places > 0) --x;
                break;
            case '+':
                cell = w.negative ? '-' : '+';
                if (w.decimal_places > 0) --x;
                break;
            default:
                break;
        }
    }
    return x <= 0;
}

// The second pass: the places left of the digits get their fill ("0", blank
// or "*"), separators beside a fill take it, and a negative value without a
// sign place takes a floating "-" in the first of them that is a "Z", "z",
// "*", "," or an integer "9" (so -0.50 under "ZZ9.99" shows "  -'50").
// False when that minus found no place.
bool FillLeading(MaskWriter& w, bool is_zero, bool has_sign_place) {
    bool minus_pending = w.negative && !has_sign_place;
    for (; w.at >= 1; --w.at) {
        char& cell = w.out[w.at - 1];
        const char c = w.mask[w.at - 1];
        const bool takes_minus = minus_pending && (c == 'Z' || c == 'z' || c == '*' || c == ',' ||
                                                   (c == '9' && w.InIntegerPart(w.at)));
        if (takes_minus) {
            cell = '-';
            minus_pending = false;
            w.negative = false;
            if (c == '9') w.fill = {};
            continue;
        }
        switch (c) {
            case '9':
                cell = '0';
                w.fill = {};
                break;
            case 'Z':
            case 'z':
                if (w.InIntegerPart(w.at) || is_zero) {
                    cell = ' ';
                    w.fill = {' ', true};
                } else {
                    cell = '0';
                    w.fill = {' ', false};
                }
                break;
            case '*':
                cell = w.InIntegerPart(w.at) ? '*' : '0';
                w.fill = {'*', false};
                break;
            case ',':
                cell = w.fill.ch != '\0' ? w.fill.ch : MilCaracter;
                break;
            case '.':
                cell = w.Point();
                break;
            case '-':
                cell = w.negative ? '-' : ' ';
                break;
            case '+':
                cell = w.negative ? '-' : '+';
                break;
            default:
                break;
        }
    }
    return !minus_pending;
}

}  // namespace

void ResetNumberSettings() {
    SettingsLoaded = false;
    DecCaracter = '\'';
    MilCaracter = '.';
}

Text FormatNumber(const Text& mask, double value) {
    LoadNumberSettings();
    if (!std::isfinite(value)) return Text(mask.size(), '!');

    const bool has_sign_place = mask.find_first_of("-+") != Text::npos;
    const MaskDecimals decimals = ReadMaskDecimals(mask);
    const Text digits = ScaledDigits(std::fabs(value), decimals.rounding_places);
    // A value that rounds to zero has no sign to show: a floating minus
    // would take the place of its only "0" and show a lone "-".
    MaskWriter writer(mask, decimals.places, value < 0 && !digits.empty());

    const bool placed = PlaceDigits(writer, digits, decimals.rounding_places);
    if (!placed || (writer.negative && !has_sign_place && writer.at < 1))
        return PlainNumber(digits, decimals.rounding_places, writer.negative, mask.size());
    // Nowhere to put the minus: show the plain number rather than a negative
    // value without its sign.
    if (!FillLeading(writer, digits.empty(), has_sign_place))
        return PlainNumber(digits, decimals.rounding_places, true, mask.size());
    return writer.out;
}
