#include "format/number_format.h"

#include "app/session_config.h"

namespace {

// Pesetas per euro. Kept in single precision on purpose: the suite has always
// converted with this float, and its printed pesetas must stay the same.
constexpr float kPesetasPerEuro = 166.386f;

// Fill positions added to a mask to see the amount whole: room for more
// digits than any amount the suite stores or totals.
constexpr std::size_t kWholeRoom = 64;

// The mask with `extra` more fill positions on its left, after a leading
// sign. FormatAmount keeps the last fill character it meets, so a mask
// filled with "*" keeps its fill.
Text WidenedMask(const Text& mask, std::size_t extra) {
    const std::size_t at = !mask.empty() && (mask[0] == '-' || mask[0] == '+') ? 1 : 0;
    return mask.substr(0, at) + Text(extra, 'Z') + mask.substr(at);
}

Text WithoutSeparators(Text mask) {
    for (char& c : mask)
        if (c == ',') c = 'Z';
    return mask;
}

// The text without the fill before its first digit (after a leading sign
// position too), as it reads when written from a column's start.
Text WithoutLeadingFill(const Text& text) {
    const std::size_t sign = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    const std::size_t first = text.find_first_not_of(" *", sign);
    if (first == Text::npos) return text.substr(0, sign);
    return text.substr(0, sign) + text.substr(first);
}

}  // namespace

Text FormatAmount(const Text& mask, double amount) {
    const std::size_t width = mask.size();

    // What the caller's mask asks for; its exact layout is not kept.
    int decimal_count = 0;  // 1 + the "9" decimals; 0 without a point
    bool after_point = false;
    char sign_kind = 0;  // '-' minus only, '+' plus or minus
    bool sign_leading = false;
    bool thousands = false;
    char fill = 'Z';
    bool forced_digit = amount != 0;
    for (std::size_t i = 0; i < width; ++i) {
        switch (mask[i]) {
            case '.':
                decimal_count = 1;
                after_point = true;
                break;
            case '9':
                if (after_point)
                    ++decimal_count;
                else
                    forced_digit = true;
                break;
            case '-':
            case '+':
                sign_kind = mask[i];
                sign_leading = i == 0;
                break;
            case ',':
                thousands = true;
                break;
            case 'Z':  // only the capital letter selects the fill
                fill = 'Z';
                break;
            case '*':
                fill = '*';
                break;
            default:
                break;
        }
    }

    Text normal(width, fill);
    if (forced_digit && width > 0) normal[width - 1] = '9';
    // A comma before every group of three places counted from the right.
    if (thousands)
        for (std::ptrdiff_t p = static_cast<std::ptrdiff_t>(width) - 3; p >= 1; p -= 4)
            normal[p - 1] = ',';

    double value;
    const bool pesetas = !CurrencyCurrent.empty() && CurrencyCurrent[0] == 'P';
    if (pesetas) {
        value = amount / 100 * static_cast<double>(kPesetasPerEuro);
    } else {
        // Hundredths of a euro: two decimals beyond those the mask asked for.
        value = amount / 100;
        decimal_count = decimal_count == 0 ? 3 : decimal_count + 2;
    }

    auto keep_rightmost = [width](Text& text) { text.erase(0, text.size() - width); };
    if (decimal_count > 0) {
        normal += '.';
        normal.append(static_cast<std::size_t>(decimal_count - 1), forced_digit ? '9' : 'Z');
        keep_rightmost(normal);
    }
    if (sign_kind != 0) {
        if (!sign_leading) {
            normal += sign_kind;
            keep_rightmost(normal);
        } else if (width > 0) {
            normal[0] = sign_kind;
        }
    }
    return FormatNumber(normal, value);
}

Text FormatWholeAmount(const Text& mask, double amount, std::size_t max_width) {
    const Text shown = FormatAmount(mask, amount);
    const Text whole = WithoutLeadingFill(FormatAmount(WidenedMask(mask, kWholeRoom), amount));
    if (WithoutLeadingFill(shown) == whole) return shown;
    if (whole.size() <= max_width) return whole;
    const Text plain =
        WithoutLeadingFill(FormatAmount(WidenedMask(WithoutSeparators(mask), kWholeRoom), amount));
    if (plain.size() <= max_width) return plain;
    return {};
}
