// The pop-up calendar: one quarter of a year at the right edge of the
// screen, a highlighted day moved with the cursor keys, the chosen date
// handed back in the short date form.
//
// Window layout (positions relative to the window, row 0 being the top frame
// line): the year centred in the top frame line, the weekday header on row
// 1, and the three months of the quarter as blocks of 7 rows (a title and 6
// week rows) from rows 2, 9 and 16. A day sits at column 3 x weekday - 2, so
// Monday .. Sunday use columns 1, 4, .. 19.
#include "popups/calendar.h"

#include <cstdint>

#include "app/packed_digits.h"
#include "app/session_config.h"
#include "console/colour_schemes.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "console/text_helpers.h"
#include "console/window_stack.h"
#include "format/dates.h"
#include "popups/popup_session.h"
#include "popups/today.h"

namespace {

constexpr std::int16_t kTop = 1;
constexpr std::int16_t kLeft = 59;
constexpr std::int16_t kBottom = 24;
constexpr std::int16_t kRight = 80;

// Years whose dates pack into the 8-digit yyyymmdd form and have a weekday.
constexpr int kFirstYear = 1;
constexpr int kLastYear = 9999;

struct Day {
    int year = 0;
    int month = 0;
    int day = 0;
};

Text PackedDate(int year, int month, int day) {
    return PackDigits(ZeroPadNumber(year * 10000.0 + month * 100.0 + day, 8));
}

// The year, month and day of the working date; today's date when the
// working date is missing or names no real day.
Day StartingDay() {
    const Text digits = UnpackDigits(WorkDate);
    if (digits.size() == 8) {
        const int number = std::stoi(digits);
        const Day work{number / 10000, number / 100 % 100, number % 100};
        if (work.year >= kFirstYear && work.month >= 1 && work.month <= 12 && work.day >= 1 &&
            work.day <= MonthLength(work.month, work.year))
            return work;
    }
    const int number = std::stoi(UnpackDigits(TodayPackedDate()));
    return {number / 10000, number / 100 % 100, number % 100};
}

int QuarterStartOf(int month) {
    return (month - 1) / 3 * 3 + 1;
}

// The weekday (1 Monday .. 7 Sunday) of every day of the year on display,
// days that do not exist included (31 April counts as 1 May).
struct YearTables {
    int year = 0;
    int weekday[12][31] = {};
};

void ComputeYear(YearTables& tables, int year) {
    tables.year = year;
    for (int m = 1; m <= 12; ++m)
        for (int d = 1; d <= 31; ++d)
            tables.weekday[m - 1][d - 1] = DayOfWeek(PackedDate(year, m, d));
}

// Right-aligned in width places, as the drawing masks "##" and "####" do.
Text RightAligned(int number, std::size_t width) {
    Text text = std::to_string(number);
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

void PrintAt(std::int16_t row, int column, const Text& text) {
    LocateInWindow(row, static_cast<std::int16_t>(column));
    WriteText(text);
}

Text WeekdayHeader() {
    if (LanguageCode == "SPA" || LanguageCode == "GLG") return " L  M  X  J  V  S  D";
    if (LanguageCode == "OCI") return "DL DT DC DJ DD DS DG";
    return "DL DT DC DJ DV DS DG";
}

void DrawMonth(const YearTables& tables, int month, int block) {
    const int inner_width = WindowInnerRight() - WindowInnerLeft() + 1;
    const auto title_row = static_cast<std::int16_t>(7 * block + 2);
    SetColourScheme("n");
    PrintAt(title_row, 1, Text(static_cast<std::size_t>(inner_width), ' '));
    std::int16_t long_form = 2;
    const Text selector = "m";
    const Text title =
        FoldUpper(FormatDate(PackedDate(tables.year, month, 1), long_form, selector));
    PrintAt(title_row, (inner_width - static_cast<int>(title.size())) / 2 + 1, title);

    SetColourScheme("h");
    const int first = tables.weekday[month - 1][0];
    const int length = MonthLength(month, tables.year);
    auto row_of = [&](int d) {
        return static_cast<std::int16_t>(title_row + 1 + (first + d - 2) / 7);
    };
    for (int d = 2 - first; d <= 0; ++d) PrintAt(row_of(d), (first + d - 1) * 3 - 2, "  ");
    for (int d = 1; d <= length; ++d)
        PrintAt(row_of(d), tables.weekday[month - 1][d - 1] * 3 - 2, RightAligned(d, 2));
    for (int d = length + 1; d <= 43 - first; ++d)
        PrintAt(row_of(d), (first + d - 2) % 7 * 3 + 1, "  ");
}

void DrawQuarter(YearTables& tables, const Day& selected) {
    SetColourScheme("n");
    PrintAt(0, (WindowInnerRight() - WindowInnerLeft() - 5) / 2 + 1,
            " " + RightAligned(selected.year, 4) + " ");
    PrintAt(1, 1, WeekdayHeader());
    ComputeYear(tables, selected.year);
    const int quarter_start = QuarterStartOf(selected.month);
    for (int k = 0; k < 3; ++k) DrawMonth(tables, quarter_start + k, k);
}

// Prints the selected day in its cell, in the current colours.
void PrintSelectedDay(const YearTables& tables, const Day& selected) {
    const int first = tables.weekday[selected.month - 1][0];
    const int row =
        7 * (selected.month - QuarterStartOf(selected.month)) + 3 + (first + selected.day - 2) / 7;
    PrintAt(static_cast<std::int16_t>(row),
            tables.weekday[selected.month - 1][selected.day - 1] * 3 - 2,
            RightAligned(selected.day, 2));
}

// The day moved by a number of days within at most one month either way.
void MoveByDays(Day& date, int days) {
    date.day += days;
    if (date.day < 1) {
        if (--date.month < 1) {
            date.month += 12;
            --date.year;
        }
        date.day += MonthLength(date.month, date.year);
    }
    if (date.day > MonthLength(date.month, date.year)) {
        date.day -= MonthLength(date.month, date.year);
        if (++date.month > 12) {
            date.month -= 12;
            ++date.year;
        }
    }
}

// The month moved by a number of months (at most 12 either way); a day
// beyond the end of the new month becomes its last day.
void MoveByMonths(Day& date, int months) {
    date.month += months;
    if (date.month < 1) {
        date.month += 12;
        --date.year;
    } else if (date.month > 12) {
        date.month -= 12;
        ++date.year;
    }
    const int length = MonthLength(date.month, date.year);
    if (date.day > length) date.day = length;
}

// Applies one key to the selected date. Returns false for the keys that
// leave; accepted is set for the ones that hand the date back.
bool ApplyKey(std::int16_t key, Day& date, bool& accepted) {
    switch (key) {
        case keys::kRight:
            MoveByDays(date, 1);
            break;
        case keys::kLeft:
            MoveByDays(date, -1);
            break;
        case keys::kDown:
            MoveByDays(date, 7);
            break;
        case keys::kUp:
            MoveByDays(date, -7);
            break;
        case keys::kPgDn:
            MoveByMonths(date, 3);
            break;
        case keys::kPgUp:
            MoveByMonths(date, -3);
            break;
        case keys::kHome:
            date.month = 1;
            break;
        case keys::kEnd:
            date.month = 12;
            break;
        case 'F':
        case 'f':
        case keys::kAltF:
            accepted = true;
            return false;
        case keys::kEsc:
            accepted = false;
            return false;
        default:
            break;
    }
    return true;
}

}  // namespace

Text Calendar() {
    const bool cursor_was_visible =
        EnterPopup("+ea", "4d00,4b00,5000,4800,5100,4900,4700,4f00,2100,1b");
    OpenWindow(kTop, kLeft, kBottom, kRight);
    DrawWindowFrame(1);

    Day selected = StartingDay();
    YearTables tables;
    DrawQuarter(tables, selected);
    bool accepted = false;
    for (;;) {
        SetColourScheme("+u");
        PrintSelectedDay(tables, selected);
        std::int16_t key = 0;
        WaitKeyOrClick(key);
        SetColourScheme("-");
        PrintSelectedDay(tables, selected);

        Day moved = selected;
        if (!ApplyKey(key, moved, accepted)) break;
        // A move past the years a packed date can hold is not taken.
        if (moved.year < kFirstYear || moved.year > kLastYear) continue;
        const bool new_quarter = moved.year != selected.year ||
                                 QuarterStartOf(moved.month) != QuarterStartOf(selected.month);
        selected = moved;
        if (new_quarter) DrawQuarter(tables, selected);
    }

    Text result;
    if (accepted) {
        std::int16_t short_form = 0;
        const Text selector = "dma";
        result = FormatDate(PackedDate(selected.year, selected.month, selected.day), short_form,
                            selector);
    }
    CloseWindow();
    LeavePopup(cursor_was_visible);
    return result;
}
