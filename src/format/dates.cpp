#include "format/dates.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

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

// The parts a selector asks for: letters d, m, a in either case.
struct WantedParts {
    bool day = false;
    bool month = false;
    bool year = false;
};

WantedParts ReadSelector(const Text& selector) {
    WantedParts wanted;
    for (char c : selector) {
        if (c == 'd' || c == 'D') wanted.day = true;
        if (c == 'm' || c == 'M') wanted.month = true;
        if (c == 'a' || c == 'A') wanted.year = true;
    }
    return wanted;
}

// One part of a date text and the DatOrdre letter it stands for.
struct DatePart {
    char letter;
    Text text;
};

// The month as a mode shows it: mode 0 its number, mode 1 the first three
// letters of its name, mode 2 or more the whole name. A month outside 1..12
// has no name.
Text MonthText(int month, std::int16_t mode, const DateWords& words) {
    if (mode == 0) return WithoutLeadingZeros(month);
    const Text name = month >= 1 && month <= 12 ? words.months[month - 1] : "";
    if (mode == 1) return name.empty() ? name : (name + "   ").substr(0, 3);
    return name;
}

// The parts of the date in DatOrdre order. A lower-case or unknown letter in
// the order, or a part the selector does not ask for, gives no part (and so
// no joiner); month and day both 0 give no parts at all.
std::vector<DatePart> OrderedParts(const CivilDate& civil, const Text& year,
                                   const WantedParts& wanted, std::int16_t mode,
                                   const DateWords& words) {
    std::vector<DatePart> parts;
    if (civil.month == 0 && civil.day == 0) return parts;
    for (char letter : DatOrdre) {
        if (letter == 'D' && wanted.day)
            parts.push_back({letter, WithoutLeadingZeros(civil.day)});
        else if (letter == 'A' && wanted.year)
            parts.push_back({letter, year});
        else if (letter == 'M' && wanted.month)
            parts.push_back({letter, MonthText(civil.month, mode, words)});
    }
    return parts;
}

// Mode -1 and below: "yyyy-mm-dd".
Text IsoDate(const CivilDate& civil, const Text& year) {
    return year + "-" + TwoDigitText(civil.month) + "-" + TwoDigitText(civil.day);
}

// Modes 0 and 1: the parts joined by DatCaracter, blank-padded or cut to the
// width the selector and the mode give.
Text ShortDate(const std::vector<DatePart>& parts, const Text& selector, const WantedParts& wanted,
               std::int16_t mode) {
    Text text;
    for (const DatePart& part : parts) {
        if (!text.empty()) text += DatCaracter[0];
        text += part.text;
    }
    std::ptrdiff_t width = static_cast<std::ptrdiff_t>(selector.size()) - 1;
    if (wanted.month) width += mode + 2;
    if (wanted.year) width += 4;
    if (wanted.day) width += 2;
    if (width < 0) width = 0;
    text.resize(static_cast<std::size_t>(width), ' ');
    return text;
}

// Mode 2 and above: the parts joined by the language's connectors, the one
// before the month chosen by the month name's initial.
Text LongDate(const std::vector<DatePart>& parts, const DateWords& words) {
    Text text;
    for (const DatePart& part : parts) {
        if (!text.empty()) {
            if (part.letter == 'M') {
                const char initial = part.text.empty() ? 0 : part.text[0];
                const bool vowel = std::strchr("AEIOUaeiou", initial) != nullptr && initial != 0;
                text += vowel ? words.before_vowel : words.before_consonant;
            } else {
                text += words.before_day_or_year;
            }
        }
        text += part.text;
    }
    return text;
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
    const Text year = DateDigits(date).substr(0, 4);
    if (mode < 0) return IsoDate(civil, year);

    const DateWords& words = DateWordsFor(LanguageCode);
    const WantedParts wanted = ReadSelector(selector);
    const std::vector<DatePart> parts = OrderedParts(civil, year, wanted, mode, words);
    if (mode >= 2) return LongDate(parts, words);
    return ShortDate(parts, selector, wanted, mode);
}
