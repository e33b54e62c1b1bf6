#include "data/browse.h"

#include <algorithm>

#include "app/session_config.h"
#include "app/text_stack.h"
#include "console/colour_schemes.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "console/window_stack.h"
#include "data/browse_list.h"
#include "data/form_tables.h"
#include "data/read_failure.h"
#include "data/record_ops.h"

namespace {

BrowseForms browse_forms;

// What the window shows: its size, the entry on its first line, the
// highlighted line and the horizontal scrolling.
struct BrowsePage {
    std::int16_t lines = 0;
    std::int16_t width = 0;
    std::int32_t start = 1;     // position of the entry on line 1
    std::int32_t after = 0;     // where the next page starts; 0: this page ends the list
    std::int32_t line = 1;      // the highlighted line
    std::int32_t column = 1;    // first text column shown
    std::int32_t overflow = 0;  // most a line shown so far ran past the width
};

Text BrowsePath() {
    return TempDir + "Browse.tmp";
}

void WriteLine(const BrowsePage& page, std::int32_t line, const Text& text) {
    LocateInWindow(static_cast<std::int16_t>(line), 1);
    const auto from = static_cast<std::size_t>(page.column - 1);
    Text shown =
        from < text.size() ? text.substr(from, static_cast<std::size_t>(page.width)) : Text();
    shown.resize(static_cast<std::size_t>(page.width), ' ');
    WriteText(shown);
}

// The top frame line with the title: "_" shows as a blank and a blank as the
// frame line; arrow heads in the corners say that there is more to the left
// or to the right.
void DrawTitle(const BrowsePage& page, const Text& title) {
    SetColourScheme("+n");
    LocateInWindow(0, 0);
    Text line(1, page.column == 1 ? '\xC9' : kArrowHeadLeft);
    for (std::int32_t c = page.column; c < page.column + page.width; ++c) {
        const auto at = static_cast<std::size_t>(c - 1);
        const char ch = at < title.size() ? title[at] : ' ';
        line += ch == '_' ? ' ' : ch == ' ' ? '\xCD' : ch;
    }
    const bool more_right = page.column <= page.overflow ||
                            static_cast<std::int32_t>(title.size()) >= page.column + page.width;
    line += more_right ? kArrowHeadRight : '\xBB';
    WriteText(line);
    SetColourScheme("-");
}

Text PositionBytes(std::int32_t position) {
    Text bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>((position >> (8 * i)) & 0xFF);
    return bytes;
}

std::int32_t PositionOf(const Text& bytes) {
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < 4 && i < bytes.size(); ++i)
        bits |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return static_cast<std::int32_t>(bits);
}

// Writes the page from page.start, producing lines as needed, and keeps the
// highlight on a line that shows an entry. The current entry is the same
// afterwards.
void FillPage(BrowseList& list, BrowsePage& page) {
    PushText(PositionBytes(list.position));
    list.read_position = page.start;
    bool reached_end = false;
    for (std::int32_t line = 1; line <= page.lines; ++line) {
        FetchBrowseEntry(list);
        std::int32_t blank_from = line + 1;
        if (!list.found) {
            page.line = std::min(page.line, std::max<std::int32_t>(1, line - 1));
            blank_from = line;
        } else {
            WriteLine(page, line, list.text);
            page.overflow =
                std::max(page.overflow, static_cast<std::int32_t>(list.text.size()) - page.width);
            if (list.at_end) page.line = std::min(page.line, line);
        }
        if (!list.found || list.at_end) {
            for (std::int32_t blank = blank_from; blank <= page.lines; ++blank)
                WriteLine(page, blank, Text());
            reached_end = true;
            break;
        }
    }
    page.after = reached_end ? 0 : list.read_position;
    list.read_position = PositionOf(PopText());
    FetchBrowseEntry(list);
}

// PgUp: the current entry and the page start go back a window's worth; a
// page start that reaches the first entry with k moves still to go stops
// there, and the highlight moves down by k lines to stay on its entry.
void PageUp(BrowseList& list, BrowsePage& page) {
    StepBrowseEntries(list, -page.lines);
    std::int32_t start = page.start;
    for (std::int32_t move = 1; move <= page.lines; ++move) {
        std::int32_t back_link = 0, next = 0;
        if (!PeekBrowseEntry(list, start, back_link, next) || back_link == 0) {
            const std::int32_t to_go = page.lines - move + 1;
            start = 1;
            page.line = to_go < page.line ? page.line - to_go : 1;
            break;
        }
        start = back_link;
    }
    page.start = start;
}

// Acts on one key; false when the key leaves the browse.
bool ActOnKey(KeyCode key, BrowseList& list, BrowsePage& page, const Text& title) {
    switch (key) {
        case keys::kUp:
            if (list.at_first || StepBrowseEntries(list, -1) == 0) return true;
            if (page.line > 1) {
                --page.line;
                return true;
            }
            page.start = list.position;
            break;
        case keys::kDown: {
            if (list.at_end || StepBrowseEntries(list, 1) == 0) return true;
            if (page.line < page.lines) {
                ++page.line;
                return true;
            }
            std::int32_t back_link = 0, next = 0;
            page.start = PeekBrowseEntry(list, page.start, back_link, next) ? next : list.position;
            break;
        }
        case keys::kPgUp:
            if (page.start == 1) return true;
            PageUp(list, page);
            break;
        case keys::kPgDn: {
            if (page.after == 0) return true;
            const std::int32_t made = StepBrowseEntries(list, page.lines);
            // Lines that gave out before the next page leave the highlight
            // on this one.
            if (list.position < page.after)
                page.line += made;
            else
                page.start = page.after;
            break;
        }
        case keys::kLeft:
            if (page.column < 2) return true;
            page.column -= 8;
            DrawTitle(page, title);
            break;
        case keys::kRight:
            if (page.column > page.overflow) return true;
            page.column += 8;
            DrawTitle(page, title);
            break;
        default:
            return false;
    }
    FillPage(list, page);
    return true;
}

KeyCode RunBrowseKeys(BrowseList& list, BrowsePage& page, const Text& title) {
    DrawTitle(page, title);
    list.read_position = 1;
    page.start = 1;
    FillPage(list, page);
    bool failure_told = false;
    for (;;) {
        // A list cut short by a failed read is shown as far as it goes, once
        // the operator has been told that it is not all.
        if (list.failed_read != 0 && !failure_told) {
            ReportReadFailure(list.file_id, list.failed_read);
            failure_told = true;
        }
        SetColourScheme("u");
        WriteLine(page, page.line, list.text);
        std::int16_t key = 0;
        WaitKeyOrClick(key);
        SetColourScheme("h");
        WriteLine(page, page.line, list.text);
        if (!ActOnKey(key, list, page, title)) return key;
    }
}

}  // namespace

void SetBrowseForms(const BrowseForms& forms) {
    browse_forms = forms;
}

const BrowseForms& RegisteredBrowseForms() {
    return browse_forms;
}

void BrowseLookup(std::int16_t browse_number, std::int16_t& result) {
    result = -1;
    std::int16_t criteria_form = BrowseSpec(kBrowseCriteriaForm, browse_number);
    if (criteria_form != 0 && browse_forms.run_form != nullptr) {
        std::int16_t last_key = 0;
        browse_forms.run_form(criteria_form, last_key);
        if (last_key == keys::kEsc) return;
    }
    Text lower_limit, upper_limit;
    BrowseSetup(browse_number, lower_limit, upper_limit);

    const std::int16_t file_id = BrowseSpec(kBrowseFile, browse_number);
    const std::int16_t top = BrowseSpec(kBrowseTop, browse_number);
    const std::int16_t left = BrowseSpec(kBrowseLeft, browse_number);
    const std::int16_t bottom = BrowseSpec(kBrowseBottom, browse_number);
    const std::int16_t right = BrowseSpec(kBrowseRight, browse_number);
    BrowsePage page;
    page.lines = static_cast<std::int16_t>(bottom - top - 1);
    page.width = static_cast<std::int16_t>(right - left - 1);
    // A window with no room for a line has nothing to pick from. Nor has one
    // that runs off the screen: the window layer does not open it, and the
    // close at the end would then take away the caller's window.
    if (page.lines < 1 || page.width < 1) return;
    if (top < 1 || left < 1 || bottom > ScreenRows() || right > ScreenColumns()) return;
    const std::int16_t nested = BrowseSpec(kBrowseNested, browse_number);

    std::int16_t status = 0;
    if (file_id > 0) SetLockMode(file_id, "+D", status);
    SetColourScheme("+n");
    OpenWindow(top, left, bottom, right);
    DrawWindowFrame(2);
    SetColourScheme("h");
    // The highlight shows the place; a cursor after it would only distract.
    const bool cursor_was_visible = CursorVisible();
    SetCursor(0);
    SetExitKeys("+ea", "d,1b,4800,5000,4900,5100,4b00,4d00");
    if (nested != 0) SetExitKeys("a", "3e00");

    BrowseList list;
    list.browse_number = browse_number;
    list.file_id = file_id;
    list.key_number = BrowseSpec(kBrowseKey, browse_number);
    list.lower_limit = lower_limit;
    OpenBrowseList(list, BrowsePath(), file_id != 0);

    const KeyCode key = RunBrowseKeys(list, page, BrowseTitle(browse_number));
    if (key == keys::kEnter) {
        if (file_id == 0)
            result = 0;
        else if (file_id > 0 && list.record_position != 0)
            result = static_cast<std::int16_t>(ReadAtPosition(file_id, list.record_position));
    }
    CloseBrowseList(list, BrowsePath());

    if (key == keys::kF4 && nested != 0) {
        BrowseLookup(nested, result);
        if (result == 0) AfterBrowse(nested, 0, 0);
    }

    SetExitKeys("-", "");
    if (cursor_was_visible) SetCursor(-1);
    CloseWindow();
    SetColourScheme("-");
    if (file_id > 0) SetLockMode(file_id, "-", status);
}
