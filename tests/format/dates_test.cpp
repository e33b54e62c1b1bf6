/*
 * Checks three date routines on dates packed from yyyymmdd digits: DateDifference and DayOfWeek
 * against calendar arithmetic, and FormatDate through its modes, languages and its configured
 * order and separator. Reference day counts come from std::chrono's proleptic Gregorian calendar
 * for years from 1582 and from a Julian day number formula before that. Random dates are drawn
 * only from days that exist in the calendar of their year. The FormatDate tests use the
 * user-settings fixture: LanguageCode is set per case, and the order and separator written to the
 * user section are read once and kept until ResetDateSettings clears them.
 */
#include "format/dates.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "app/packed_digits.h"
#include "app/session_config.h"
#include "user_settings_fixture.h"

namespace {

namespace chr = std::chrono;

// Zero-pads the parts to yyyymmdd before packing, so Packed(2001, 4, 5) packs 20010405 and
// impossible parts such as month 13 pass through unchanged.
std::string Packed(int year, int month, int day) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04d%02d%02d", year, month, day);
    return PackDigits(digits);
}

// Julian day number of a date of the Julian calendar.
long JulianCalendarDayNumber(int year, int month, int day) {
    const long a = (14 - month) / 12;
    const long y = year + 4800 - a;
    const long m = month + 12 * a - 3;
    return day + (153 * m + 2) / 5 + 365 * y + y / 4 - 32083;
}

// Days since 1970-01-01 in the proleptic Gregorian calendar; only differences are used, so the
// epoch cancels.
long GregorianDays(int year, int month, int day) {
    return chr::sys_days(chr::year(year) / chr::month(month) / chr::day(day))
        .time_since_epoch()
        .count();
}

// From 1582 on this is the Gregorian month length. Before 1582, February follows the Julian
// every-fourth-year rule, and other months take their length from 2001, a common year, since their
// length never varies.
int DaysInMonth(int year, int month) {
    if (year >= 1582)
        return static_cast<int>(unsigned((chr::year(year) / chr::month(month) / chr::last).day()));
    if (month == 2) return year % 4 == 0 ? 29 : 28;
    return static_cast<int>(unsigned((chr::year(2001) / chr::month(month) / chr::last).day()));
}

// Months count calendar months and ignore the day, while years count only whole anniversaries. 6
// April 2001 to 5 April 2011 is 120 months but only 9 years, and 1 May 2001 to 30 April 2011 is 12
// x 10 - 1 = 119 months.
TEST(DateDifferenceTest, DaysMonthsAndWholeYears) {
    struct Case {
        std::string first, second;
        int days, months, years;
    } const cases[] = {
        {Packed(2000, 3, 10), Packed(2001, 2, 5), 332, 11, 0},
        {Packed(2001, 4, 5), Packed(2001, 4, 5), 0, 0, 0},
        {Packed(2001, 4, 5), Packed(2011, 4, 5), 3652, 120, 10},
        {Packed(2001, 4, 6), Packed(2011, 4, 5), 3651, 120, 9},
        {Packed(2001, 5, 1), Packed(2011, 4, 30), 3651, 119, 9},
        // Leap years: Julian before 1582, Gregorian from then on.
        {Packed(1900, 2, 1), Packed(1900, 3, 1), 28, 1, 0},
        {Packed(2000, 2, 1), Packed(2000, 3, 1), 29, 1, 0},
        {Packed(1700, 2, 1), Packed(1700, 3, 1), 28, 1, 0},
        {Packed(1600, 2, 1), Packed(1600, 3, 1), 29, 1, 0},
        {Packed(1500, 2, 1), Packed(1500, 3, 1), 29, 1, 0},
        {Packed(1580, 2, 1), Packed(1580, 3, 1), 29, 1, 0},
        {Packed(1582, 2, 1), Packed(1582, 3, 1), 28, 1, 0},
        {Packed(1500, 1, 1), Packed(1501, 1, 1), 366, 12, 1},
        // The ten days of October 1582 are counted.
        {Packed(1582, 10, 4), Packed(1582, 10, 15), 11, 0, 0},
        // 31 February is counted like 3 March.
        {Packed(2001, 2, 31), Packed(2001, 3, 3), 0, 1, 0},
    };
    for (const Case& c : cases) {
        // Each case runs in both orders, so the results are distances and are never negative.
        for (int swap = 0; swap < 2; ++swap) {
            const std::string& a = swap ? c.second : c.first;
            const std::string& b = swap ? c.first : c.second;
            EXPECT_EQ(DateDifference(a, b, "D"), c.days)
                << UnpackDigits(a) << " " << UnpackDigits(b);
            EXPECT_EQ(DateDifference(a, b, "m"), c.months)
                << UnpackDigits(a) << " " << UnpackDigits(b);
            EXPECT_EQ(DateDifference(a, b, "A"), c.years)
                << UnpackDigits(a) << " " << UnpackDigits(b);
        }
    }
    // A selector other than D, m or A, or an empty one, gives 0.
    EXPECT_EQ(DateDifference(Packed(2000, 1, 1), Packed(2001, 1, 1), "x"), 0);
    EXPECT_EQ(DateDifference(Packed(2000, 1, 1), Packed(2001, 1, 1), ""), 0);
}

// Day counts agree with real calendars: the proleptic Gregorian one of
// std::chrono for years from 1582, the Julian day numbers before.
TEST(DateDifferenceTest, AgreesWithCalendarDayCounts) {
    // Fixed seeds keep the random dates the same on every run.
    std::mt19937 random(2001);
    auto random_date = [&](int first_year, int last_year, int& y, int& m, int& d) {
        y = first_year + static_cast<int>(random() % (last_year - first_year + 1));
        m = 1 + static_cast<int>(random() % 12);
        // Days are drawn within the month's length, so every date exists in the calendar
        // DateDifference uses for its year.
        d = 1 + static_cast<int>(random() % DaysInMonth(y, m));
    };
    for (int round = 0; round < 5000; ++round) {
        int y1, m1, d1, y2, m2, d2;
        random_date(1582, 2600, y1, m1, d1);
        random_date(1582, 2600, y2, m2, d2);
        // labs is used because DateDifference returns the distance whichever date comes first.
        const long expected = std::labs(GregorianDays(y2, m2, d2) - GregorianDays(y1, m1, d1));
        ASSERT_EQ(DateDifference(Packed(y1, m1, d1), Packed(y2, m2, d2), "D"), expected)
            << y1 << "-" << m1 << "-" << d1 << " " << y2 << "-" << m2 << "-" << d2;
        // Both dates fall before 1582, so Julian leap years apply; the result is checked against
        // the difference of Julian day numbers.
        random_date(1, 1581, y1, m1, d1);
        random_date(1, 1581, y2, m2, d2);
        const long julian =
            std::labs(JulianCalendarDayNumber(y2, m2, d2) - JulianCalendarDayNumber(y1, m1, d1));
        ASSERT_EQ(DateDifference(Packed(y1, m1, d1), Packed(y2, m2, d2), "D"), julian)
            << y1 << "-" << m1 << "-" << d1 << " " << y2 << "-" << m2 << "-" << d2;
    }
}

TEST(DayOfWeekTest, KnownDaysAndTheSwitchOf1582) {
    struct Case {
        int year, month, day, weekday;
    } const cases[] = {
        {2001, 1, 1, 1},  {2000, 1, 1, 6},   {2000, 2, 29, 2}, {2000, 3, 1, 3},   {1900, 3, 1, 4},
        {1582, 10, 4, 4}, {1582, 10, 15, 5}, {1582, 10, 5, 2}, {1582, 10, 14, 4}, {2024, 12, 31, 2},
    };
    // Weekdays run from 1 for Monday to 7 for Sunday, so 1 January 2001 is 1 and 1 January 2000 is
    // 6. 4 October 1582 keeps its Julian Thursday and 15 October is a Friday. 5 to 14 October take
    // proleptic Gregorian weekdays, from Tuesday to Thursday.
    for (const Case& c : cases)
        EXPECT_EQ(DayOfWeek(Packed(c.year, c.month, c.day)), c.weekday)
            << c.year << "-" << c.month << "-" << c.day;
}

TEST(DayOfWeekTest, AgreesWithTheGregorianAndJulianCalendars) {
    // Steps of 3 days from 5 October 1582 pass through all seven weekdays, since 3 and 7 share no
    // factor. iso_encoding uses the same 1-to-7 numbering.
    for (chr::sys_days day = chr::sys_days(chr::year(1582) / 10 / 5);
         day <= chr::sys_days(chr::year(2200) / 12 / 31); day += chr::days(3)) {
        const chr::year_month_day ymd(day);
        const std::string date =
            Packed(int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day())));
        ASSERT_EQ(DayOfWeek(date), static_cast<int>(chr::weekday(day).iso_encoding()))
            << UnpackDigits(date);
    }
    std::mt19937 random(1582);
    for (int round = 0; round < 20000; ++round) {
        const int y = 1 + static_cast<int>(random() % 1581);
        const int m = 1 + static_cast<int>(random() % 12);
        const int d = 1 + static_cast<int>(random() % DaysInMonth(y, m));
        // A Julian day number divisible by 7 falls on a Monday, so adding 1 gives the same
        // numbering.
        ASSERT_EQ(DayOfWeek(Packed(y, m, d)), JulianCalendarDayNumber(y, m, d) % 7 + 1)
            << y << "-" << m << "-" << d;
    }
}

// Impossible dates and texts that are not packed dates are computed, never
// rejected, and stay in range.
TEST(DayOfWeekTest, AnyDigitsGiveAWeekday) {
    // Out-of-range months and days, year 0, the empty text, and byte strings that are not packed
    // digits.
    const std::string dates[] = {Packed(2001, 0, 5),
                                 Packed(2001, 13, 1),
                                 Packed(2001, 4, 99),
                                 Packed(0, 0, 0),
                                 Packed(9999, 99, 99),
                                 Packed(0, 1, 1),
                                 Packed(1, 1, 1),
                                 "",
                                 "\x20",
                                 std::string("\x00\x7f\xff\xe4", 4),
                                 "\x81\x82\x83\x84\x85\x86"};
    for (const std::string& date : dates) {
        const int weekday = DayOfWeek(date);
        EXPECT_GE(weekday, 1) << UnpackDigits(date);
        EXPECT_LE(weekday, 7) << UnpackDigits(date);
    }
}

using FormatDateTest = UserSettingsTest;

struct DateCase {
    const char* language;
    std::string date;
    int mode;
    const char* selector;
    const char* expected;
};

void ExpectDateCases(const DateCase* begin, const DateCase* end) {
    for (const DateCase* c = begin; c != end; ++c) {
        // LanguageCode is set per case because month names and joining words depend on it.
        LanguageCode = c->language;
        EXPECT_EQ(FormatDate(c->date, static_cast<std::int16_t>(c->mode), c->selector), c->expected)
            << c->language << " " << UnpackDigits(c->date) << " mode " << c->mode << " \""
            << c->selector << '"';
    }
}

TEST_F(FormatDateTest, ModesSelectorsAndLanguages) {
    const std::string april5 = Packed(2001, 4, 5);
    const std::string october5 = Packed(2001, 10, 5);
    // Mode -1 gives yyyy-mm-dd whatever the selector. Mode 0 shows the parts the selector names,
    // in either case and in the configured order, each padded to its widest: 2 + 1 + 2 + 1 + 4 =
    // 10 columns for dma, 7 for ma and 2 for d. Mode 1 writes a three-letter month in 11 columns.
    // Mode 2 writes words and is not padded. Unknown or blank languages take the Catalan words.
    const DateCase cases[] = {
        {"CAT", april5, -1, "dma", "2001-04-05"},
        {"CAT", april5, -1, "", "2001-04-05"},
        {"CAT", april5, 0, "dma", "5/4/2001  "},
        {"CAT", april5, 0, "DMA", "5/4/2001  "},
        {"CAT", april5, 0, "amd", "5/4/2001  "},
        {"CAT", april5, 0, "ma", "4/2001 "},
        {"CAT", april5, 0, "d", "5 "},
        {"CAT", april5, 0, "", ""},
        {"CAT", Packed(2001, 12, 25), 0, "dma", "25/12/2001"},
        {"CAT", april5, 1, "dma", "5/abr/2001 "},
        {"CAT", april5, 1, "m", "abr"},
        {"CAT", april5, 2, "dma", "5 d'abril del 2001"},
        {"CAT", april5, 2, "m", "abril"},
        {"CAT", april5, 7, "ma", "abril del 2001"},
        {"CAT", Packed(2001, 1, 5), 2, "dma", "5 de gener del 2001"},
        {"SPA", april5, 2, "dma", "5 de abril de 2001"},
        {"GLG", april5, 2, "dma", "5 de abril do 2001"},
        {"OCI", april5, 2, "dma", "5 d'abriu deth 2001"},
        {"CAT", october5, 2, "dma", "5 d'octubre del 2001"},
        {"OCI", october5, 2, "dma", "5 d'octobre deth 2001"},
        {"SPA", october5, 2, "dma", "5 de octubre de 2001"},
        {"GLG", october5, 2, "dma", "5 de outubro do 2001"},
        {"XYZ", october5, 2, "dma", "5 d'octubre del 2001"},
        {"   ", october5, 2, "dma", "5 d'octubre del 2001"},
        // Code page 850 names.
        {"OCI", Packed(2001, 1, 5), 2, "dma", "5 de g\x8ar deth 2001"},
        {"GLG", Packed(2001, 3, 5), 2, "dma", "5 de mar\x87o do 2001"},
        {"CAT", Packed(2001, 3, 5), 2, "m", "mar\x87"},
        {"CAT", Packed(2001, 3, 5), 1, "m", "mar"},
        {"OCI", Packed(2001, 2, 5), 1, "m", "her"},
        // Aranese June and July share their first three letters.
        {"OCI", Packed(2001, 6, 5), 1, "dma", "5/jun/2001 "},
        {"OCI", Packed(2001, 7, 5), 1, "dma", "5/jun/2001 "},
        {"CAT", Packed(2001, 6, 5), 1, "dma", "5/jun/2001 "},
        {"CAT", Packed(2001, 7, 5), 1, "dma", "5/jul/2001 "},
        {"SPA", Packed(2001, 9, 30), 2, "dma", "30 de septiembre de 2001"},
        {"OCI", Packed(2001, 7, 31), 2, "m", "junhsega"},
    };
    ExpectDateCases(std::begin(cases), std::end(cases));
}

TEST_F(FormatDateTest, EmptyAndImpossibleDates) {
    // A date whose day and month are both zero is blank at full width in modes 0 and 1 and empty
    // in mode 2, though mode -1 still prints zeros. A month outside 1 to 12 has no name in modes 1
    // and 2 but is printed as a number in mode 0.
    const DateCase cases[] = {
        {"CAT", Packed(0, 0, 0), 0, "dma", "          "},
        {"CAT", Packed(0, 0, 0), 1, "dma", "           "},
        {"CAT", Packed(0, 0, 0), 2, "dma", ""},
        {"CAT", Packed(0, 0, 0), -1, "dma", "0000-00-00"},
        {"CAT", "", 0, "dma", "          "},
        {"CAT", "", -1, "dma", "0000-00-00"},
        {"CAT", Packed(2001, 0, 0), 0, "dma", "          "},
        {"CAT", Packed(2001, 1, 0), 0, "dma", "0/1/2001  "},
        {"CAT", Packed(2001, 0, 5), 2, "dma", "5 de  del 2001"},
        {"CAT", Packed(2001, 13, 5), 1, "dma", "5//2001    "},
        {"CAT", Packed(2001, 13, 5), 0, "dma", "5/13/2001 "},
        {"CAT", Packed(2001, 99, 99), 0, "dma", "99/99/2001"},
        {"CAT", Packed(5, 4, 5), 0, "dma", "5/4/0005  "},
        {"CAT", std::string("\x7f\xff\x20\x00", 4), -1, "", "2727-32-00"},
    };
    ExpectDateCases(std::begin(cases), std::end(cases));
}

TEST_F(FormatDateTest, ConfiguredOrderAndSeparator) {
    struct Case {
        const char* lines;
        const char* expected;  // 5 April 2001, mode 0, "dma"
    } const cases[] = {
        {"DatOrdre=AMD\r\nDatCaracter=-", "2001-4-5  "},
        {"DatOrdre=MDA\r\nDatCaracter=.", "4.5.2001  "},
        {"DatOrdre=\r\nDatCaracter=", "5/4/2001  "},
        {"DatOrdre=   \r\nDatCaracter=   ", "5/4/2001  "},
        {"", "5/4/2001  "},
        // Cut or padded to three letters; lower case selects nothing.
        {"DatOrdre=MD", "4/5       "},
        {"DatOrdre=ADMX\r\nDatCaracter=\xfa\xfa",
         "2001\xfa"
         "5\xfa"
         "4  "},
        {"DatOrdre=amd", "          "},
        {"DatOrdre=AxD", "2001/5    "},
    };
    for (const Case& c : cases) {
        // Settings are cleared before each case so that its own section is read afresh.
        ResetDateSettings();
        WriteUserSection(c.lines);
        EXPECT_EQ(FormatDate(Packed(2001, 4, 5), 0, "dma"), c.expected) << c.lines;
    }
}

TEST_F(FormatDateTest, SettingsAreReadOnce) {
    WriteUserSection("DatOrdre=AMD\r\nDatCaracter=-");
    EXPECT_EQ(FormatDate(Packed(2001, 4, 5), 0, "dma"), "2001-4-5  ");
    // The first FormatDate already read the section, so this second write is ignored.
    WriteUserSection("DatOrdre=DMA\r\nDatCaracter=.");
    EXPECT_EQ(FormatDate(Packed(2001, 4, 5), 0, "dma"), "2001-4-5  ");
    // The long form ignores the separator but follows the order.
    EXPECT_EQ(FormatDate(Packed(2001, 4, 5), 2, "dma"), "2001 d'abril del 5");
    // Once cleared, the next call reads the second section, so DMA and the dot apply.
    ResetDateSettings();
    EXPECT_EQ(FormatDate(Packed(2001, 4, 5), 0, "dma"), "5.4.2001  ");
}

}  // namespace
