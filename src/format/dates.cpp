#include "format/dates.h"

#include <cstring>
#include <string>
#include <utility>

#include "app/packed_digits.h"
#include "app/session_config.h"
#include "format/date_names.h"
#include "format/user_settings.h"

namespace {

// Code 0 in every character until loaded.
char DatCaracter[1] = {0};
char DatOrdre[3] = {0, 0, 0};

void LoadDateSettings() {
    if (DatCaracter[0] != 0 || DatOrdre[0] != 0 || DatOrdre[1] != 0 || DatOrdre[2] != 0) return;
    Text separator = ReadUserSetting("DatCaracter");
    separator.resize(1, ' ');
    Text order = ReadUserSetting("DatOrdre");
    order.resize(3, ' ');
    DatCaracter[0] = separator == " " ? '/' : separator[0];
    if (order == "   ") order = "DMA";
    std::memcpy(DatOrdre, order.data(), 3);
    // A separator or order made of NUL bytes would read as unloaded and be
    // looked up again on every call; that is harmless.
}

struct CivilDate {
    int year;   // 0..9999
    int month;  // 0..99
    int day;    // 0..99
};

// The 8 digits of a packed date; a text of another length is cut or padded
// with zero digits on the right.
Text DateDigits(const Text& packed) {
    Text digits = UnpackDigits(packed.substr(0, 4));
    digits.resize(8, '0');
    return digits;
}

int TwoDigits(const Text& digits, std::size_t at) {
    return (digits[at] - '0') * 10 + (digits[at + 1] - '0');
}

CivilDate TakeApart(const Text& packed) {
    const Text digits = DateDigits(packed);
    return {TwoDigits(digits, 0) * 100 + TwoDigits(digits, 2), TwoDigits(digits, 4),
            TwoDigits(digits, 6)};
}

bool Before(const CivilDate& a, const CivilDate& b) {
    if (a.year != b.year) return a.year < b.year;
    if (a.month != b.month) return a.month < b.month;
    return a.day < b.day;
}

Text WithoutLeadingZeros(int n) {
    return std::to_string(n);
}

Text TwoDigitText(int n) {
    Text text = std::to_string(n);
    return text.size() < 2 ? "0" + text : text;
}

}  // namespace

bool IsLeapYear(int year) {
    if (year < 1582) return year % 4 == 0;
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int MonthLength(int month, int year) {
    int days = 30 + ((1 + ((month + 1) % 9)) % 2);
    if (month == 2) days -= IsLeapYear(year) ? 1 : 2;
    return days;
}

void ResetDateSettings() {
    DatCaracter[0] = 0;
    std::memset(DatOrdre, 0, sizeof DatOrdre);
}

std::int32_t DateDifference(const Text& first, const Text& second, const Text& unit) {
    CivilDate early = TakeApart(first);
    CivilDate late = TakeApart(second);
    if (Before(late, early)) std::swap(early, late);
    const char letter = unit.empty() ? 0 : unit[0];
    switch (letter) {
        case 'D':
        case 'd': {
            std::int32_t days = 0;
            for (int y = early.year + 1; y < late.year; ++y) days += IsLeapYear(y) ? 366 : 365;
            const int end_month = early.year < late.year ? 12 : late.month - 1;
            for (int m = early.month; m <= end_month; ++m) days += MonthLength(m, early.year);
            if (early.year < late.year)
                for (int m = 1; m < late.month; ++m) days += MonthLength(m, late.year);
            return days + late.day - early.day;
        }
        case 'M':
        case 'm':
            return (late.year - early.year) * 12 + late.month - early.month;
        case 'A':
        case 'a': {
            const bool short_of_anniversary =
                early.month > late.month || (early.month == late.month && early.day > late.day);
            return late.year - early.year - (short_of_anniversary ? 1 : 0);
        }
        default:
            return 0;
    }
}

std::int16_t DayOfWeek(const Text& date) {
    const CivilDate civil = TakeApart(date);
    const Text new_year = DateDigits(date).substr(0, 4) + "0101";
    const int n = DateDifference(date, PackDigits(new_year), "d") - 1;
    const int h = civil.year - 1;
    int weekday;
    if (Before(civil, CivilDate{1582, 10, 5}))
        weekday = ((h + h / 4) % 7 + 6 + n) % 7;
    else
        weekday = ((h + h / 4 - h / 100 + h / 400) % 7 + 1 + n) % 7;
    // Only year 0 can make the sum negative; keep the result in 1..7.
    if (weekday < 0) weekday += 7;
    return static_cast<std::int16_t>(weekday + 1);
}

Text FormatDate(const Text& date, std::int16_t mode, const Text& selector) {
    LoadDateSettings();
    const CivilDate civil = TakeApart(date);
    const Text digits = DateDigits(date);
    const Text year = digits.substr(0, 4);
    if (mode < 0) return year + "-" + TwoDigitText(civil.month) + "-" + TwoDigitText(civil.day);

    const DateWords& words = DateWordsFor(LanguageCode);
    bool wants_day = false, wants_month = false, wants_year = false;
    for (char c : selector) {
        if (c == 'd' || c == 'D') wants_day = true;
        if (c == 'm' || c == 'M') wants_month = true;
        if (c == 'a' || c == 'A') wants_year = true;
    }

    Text text;
    if (civil.month != 0 || civil.day != 0) {
        for (char letter : DatOrdre) {
            Text part;
            if (letter == 'D' && wants_day) {
                part = WithoutLeadingZeros(civil.day);
            } else if (letter == 'A' && wants_year) {
                part = year;
            } else if (letter == 'M' && wants_month) {
                const Text name =
                    civil.month >= 1 && civil.month <= 12 ? words.months[civil.month - 1] : "";
                if (mode >= 2)
                    part = name;
                else if (mode == 1)
                    part = name.empty() ? name : (name + "   ").substr(0, 3);
                else
                    part = WithoutLeadingZeros(civil.month);
            } else {
                // A lower-case or unknown letter in the order, or a part the
                // selector does not ask for: nothing, not even a joiner.
                continue;
            }
            if (!text.empty()) {
                if (mode < 2) {
                    text += DatCaracter[0];
                } else if (letter == 'M') {
                    const char initial = part.empty() ? 0 : part[0];
                    const bool vowel =
                        std::strchr("AEIOUaeiou", initial) != nullptr && initial != 0;
                    text += vowel ? words.before_vowel : words.before_consonant;
                } else {
                    text += words.before_day_or_year;
                }
            }
            text += part;
        }
    }
    if (mode >= 2) return text;

    std::ptrdiff_t width = static_cast<std::ptrdiff_t>(selector.size()) - 1;
    if (wants_month) width += mode + 2;
    if (wants_year) width += 4;
    if (wants_day) width += 2;
    if (width < 0) width = 0;
    text.resize(static_cast<std::size_t>(width), ' ');
    return text;
}
