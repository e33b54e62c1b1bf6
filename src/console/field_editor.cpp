// The field editor: one fixed-length field edited in place, in pieces of
// `width` characters on consecutive rows, until a key of the exit-key set
// arrives. The text never changes length: typing shifts or replaces
// characters, deleting lets a blank enter at the end.
//
// Internally positions and lengths are plain ints so that no 16-bit sum can
// wrap; the caller's 16-bit variables are written only on return.
#include "console/field_editor.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <vector>

#include "console/colour_schemes.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "console/text_helpers.h"

namespace {

// Cursor heights in percent of the cell: half in insert mode, full in
// overwrite mode.
constexpr std::int16_t kInsertCursor = 50;
constexpr std::int16_t kOverwriteCursor = 100;

// The arrow heads framing a choice-list field; the console shows the cp850
// bytes 17 and 16 as the left- and right-pointing triangles.
constexpr char kLeftArrowHead = '\x11';
constexpr char kRightArrowHead = '\x10';

struct Choice {
    Text value;
    Text label;
};

struct Field {
    int row = 0;  // window-relative place of the first character
    int column = 0;
    int width = 1;   // characters per screen row, at least 1
    int length = 0;  // L, fixed
    int position = 1;
    Text* text = nullptr;
    bool hidden = false;
    std::vector<Choice> choices;  // empty for a plain or hidden field
    std::size_t current = 0;
    int label_width = 0;  // C: the longest label
    bool redraw = false;
};

// Splits "|value,label|value,label" into entries. An entry without a comma
// has the whole entry as its value and an empty label; text before the first
// "|" belongs to no entry.
std::vector<Choice> ParseChoices(const Text& list) {
    std::vector<Choice> choices;
    std::size_t bar = list.find('|');
    while (bar != Text::npos) {
        const std::size_t next = list.find('|', bar + 1);
        const std::size_t end = next == Text::npos ? list.size() : next;
        const Text entry = list.substr(bar + 1, end - bar - 1);
        const std::size_t comma = entry.find(',');
        Choice choice;
        choice.value = entry.substr(0, comma);
        if (comma != Text::npos) choice.label = entry.substr(comma + 1);
        choices.push_back(std::move(choice));
        bar = next;
    }
    return choices;
}

// The text blank-padded or cut to exactly length characters.
Text Fit(const Text& text, int length) {
    Text fitted = text.substr(0, static_cast<std::size_t>(length));
    fitted.resize(static_cast<std::size_t>(length), ' ');
    return fitted;
}

int WindowRowOffset() {
    return WinDepth > 0 ? WinTop : 0;
}
int WindowColumnOffset() {
    return WinDepth > 0 ? WinLeft : 0;
}

void Locate(int row, int column) {
    LocateInWindow(static_cast<std::int16_t>(row), static_cast<std::int16_t>(column));
}

bool IsChoiceField(const Field& f) {
    return !f.choices.empty();
}

// Writes one character at a window-relative cell, unless that cell lies
// left of or beyond the screen (a choice field placed against an edge).
void WriteMark(int row, int column, char mark) {
    const int screen_column = column + WindowColumnOffset();
    if (screen_column < 1 || screen_column > ScreenColumns()) return;
    Locate(row, column);
    WriteText(Text(1, mark));
}

void DrawField(Field& f) {
    Text& text = *f.text;
    if (IsChoiceField(f)) {
        // One row only: the label is a single item however the field wraps.
        if (f.length < 1) return;
        const Choice& choice = f.choices[f.current];
        text = Fit(choice.value, f.length);
        Locate(f.row, f.column);
        WriteText(Fit(choice.label, f.label_width));
        return;
    }
    for (int k = 0; 1 + k * f.width <= f.length; ++k) {
        Locate(f.row + k, f.column);
        if (f.hidden) {
            WriteText(Text(static_cast<std::size_t>(f.width - 1), static_cast<char>(HiddenChar)));
        } else {
            WriteText(text.substr(static_cast<std::size_t>(k * f.width),
                                  static_cast<std::size_t>(f.width)));
        }
    }
}

// The window-relative cell of the cursor. After the last character of a
// field whose rows are full it stays at the end of the last row rather than
// starting a row of its own; an empty field has no last row, so its cursor
// stays on the field's own row.
void CursorCell(const Field& f, int& row, int& column) {
    row = f.row + (f.position - 1) / f.width;
    column = f.column + (f.position - 1) % f.width;
    if (f.position == f.length + 1 && f.position > 1 && column == f.column) {
        row -= 1;
        column = f.column + f.width;
    }
}

// A choice-list field keeps the cursor hidden: there is no place in its
// label to type at.
void ShowCursor(const Field& f, bool insert) {
    if (IsChoiceField(f)) {
        SetCursor(0);
        return;
    }
    SetCursor(insert ? kInsertCursor : kOverwriteCursor);
}

// Waits for a key; a mouse button release becomes -(column x 100 + row).
// The Insert key is handled here: it flips the system toggle at once.
KeyCode ReadCode(const Field& f, bool& insert) {
    for (;;) {
        std::int16_t key = 0, button = 0, mouse_row = 0, mouse_column = 0;
        ReadKeyEvent(key, button, mouse_row, mouse_column);
        if (key == keys::kInsert) {
            insert = !insert;
            ShowCursor(f, insert);
            SetInsertToggle(insert);
            continue;
        }
        if (key != 0) return key;
        if (button > 0) {
            const int code = -(mouse_column * 100 + mouse_row);
            return static_cast<KeyCode>(std::max(code, static_cast<int>(SHRT_MIN)));
        }
    }
}

// A click code becomes a key of the field where it falls on it (0 for a
// place inside the text, Left or Right for the arrow heads of a choice
// list); elsewhere it stays negative.
KeyCode ResolveClick(Field& f, KeyCode code) {
    const int clicked_column = (-code) / 100;
    const int clicked_row = (-code) % 100;
    const int top = f.row + WindowRowOffset();
    const int left = f.column + WindowColumnOffset();
    if (IsChoiceField(f)) {
        if (clicked_row != top) return code;
        if (clicked_column == left - 1) return keys::kLeft;
        if (clicked_column == left + f.label_width) return keys::kRight;
        if (clicked_column >= left && clicked_column < left + f.label_width) return 0;
        return code;
    }
    const int rows = (f.length + 1) / f.width;
    if (clicked_row < top || clicked_row > top + rows - 1) return code;
    if (clicked_column < left || clicked_column > left + f.width - 1) return code;
    f.position = f.width * (clicked_row - top) + (clicked_column - left) + 1;
    return 0;
}

bool IsSeparator(char c) {
    return c == ' ' || c == ',' || c == '.' || c == ';' || c == ':';
}

// 1-based access to the text.
char At(const Field& f, int position) {
    return (*f.text)[static_cast<std::size_t>(position - 1)];
}

void DeleteAt(Field& f, int position) {
    Text& text = *f.text;
    text.erase(static_cast<std::size_t>(position - 1), 1);
    text.push_back(' ');
}

int TrimmedLength(const Text& text) {
    const std::size_t last = text.find_last_not_of(' ');
    return last == Text::npos ? 0 : static_cast<int>(last) + 1;
}

Text TrimBlanks(const Text& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == Text::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The clipboard text without control characters (0..31, 127, 255) and
// without blanks at either end, written over the text from the cursor on as
// far as the text reaches.
void Paste(Field& f) {
    const Text clipboard = GetClipboardText();
    Text clean;
    for (const char c : clipboard) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 32 || code == 127 || code == 255) continue;
        clean.push_back(c);
    }
    clean = TrimBlanks(clean);
    const int room = f.length - f.position + 1;
    const int count = std::min(static_cast<int>(clean.size()), room);
    if (count <= 0) return;
    f.text->replace(static_cast<std::size_t>(f.position - 1), static_cast<std::size_t>(count),
                    clean, 0, static_cast<std::size_t>(count));
}

void TypeCharacter(Field& f, KeyCode code, bool insert) {
    Text& text = *f.text;
    const char c = static_cast<char>(code);
    if (insert) {
        if (f.position > f.length || text.back() != ' ') return;
        text.pop_back();
        text.insert(static_cast<std::size_t>(f.position - 1), 1, c);
        f.position += 1;
        f.redraw = true;
        return;
    }
    if (f.position > f.length) return;
    text[static_cast<std::size_t>(f.position - 1)] = c;
    if (!f.hidden) {
        int row = 0, column = 0;
        CursorCell(f, row, column);
        Locate(row, column);
        WriteText(Text(1, c));
    }
    f.position += 1;
}

void WordLeft(Field& f) {
    int i = f.position - 1;
    while (i >= 1 && IsSeparator(At(f, i))) --i;
    while (i >= 1 && !IsSeparator(At(f, i))) --i;
    f.position = i + 1;
}

void WordRight(Field& f) {
    int i = f.position;
    while (i <= f.length && !IsSeparator(At(f, i))) ++i;
    while (i <= f.length && IsSeparator(At(f, i))) ++i;
    f.position = i;
}

// Home and End, the same in every kind of field (in a choice list the
// place moves without anything to show for it); true when the key was one.
bool HomeOrEnd(Field& f, KeyCode code) {
    if (code == keys::kHome) {
        f.position = 1;
        return true;
    }
    if (code == keys::kEnd) {
        f.position = TrimmedLength(*f.text) + 1;
        return true;
    }
    return false;
}

bool IsPrintable(KeyCode code, KeyCode lowest) {
    return (code >= lowest && code <= 126) || (code >= 128 && code <= 254);
}

// Acts on a key of a plain or hidden field; true when the key goes to the
// exit handling.
bool PlainKey(Field& f, KeyCode code, bool insert) {
    if (HomeOrEnd(f, code)) return false;
    if (IsPrintable(code, keys::kSpace)) {
        TypeCharacter(f, code, insert);
        return false;
    }
    switch (code) {
        case keys::kLeft:
            if (f.position > 1) f.position -= 1;
            return false;
        case keys::kRight:
            if (f.position <= f.length) f.position += 1;
            return false;
        case keys::kBackspace:
            if (f.position > 1) {
                f.position -= 1;
                DeleteAt(f, f.position);
                f.redraw = true;
            }
            return false;
        case keys::kDelete:
            if (f.position <= f.length) {
                DeleteAt(f, f.position);
                f.redraw = true;
            }
            return false;
        case keys::kCtrlHome:
        case keys::kCtrlY:
            f.text->assign(static_cast<std::size_t>(f.length), ' ');
            f.position = 1;
            f.redraw = true;
            return false;
        case keys::kCtrlLeft:
            if (f.position == 1) return true;
            WordLeft(f);
            return false;
        case keys::kCtrlRight:
            if (f.position == f.length + 1) return true;
            WordRight(f);
            return false;
        case keys::kUp:
        case keys::kShiftTab:
            if (f.position <= f.width) return true;
            f.position -= f.width;
            return false;
        case keys::kDown:
            if (f.position + f.width > f.length + 1) return true;
            f.position += f.width;
            return false;
        case keys::kCtrlC:
            // A hidden field keeps its secret off the system clipboard.
            if (!f.hidden) SetClipboardText(TrimBlanks(*f.text));
            return false;
        case keys::kCtrlV:
            Paste(f);
            f.redraw = true;
            return false;
        default:
            return true;
    }
}

// The next entry after the current one, going round, whose label starts
// with the typed letter, both compared in their accent-stripped capitals.
void SelectByInitial(Field& f, KeyCode code) {
    FoldAccents = kTrue;
    const Text typed = FoldUpper(Text(1, static_cast<char>(code)));
    const std::size_t count = f.choices.size();
    for (std::size_t step = 1; step <= count; ++step) {
        const std::size_t index = (f.current + step) % count;
        const Text& label = f.choices[index].label;
        if (label.empty() || FoldUpper(label.substr(0, 1)) != typed) continue;
        f.current = index;
        f.redraw = true;
        break;
    }
    FoldAccents = kFalse;
}

// Acts on a key of a choice-list field; true when the key goes to the exit
// handling. Editing keys are ignored: the value comes from the list only.
bool ChoiceKey(Field& f, KeyCode code) {
    const std::size_t count = f.choices.size();
    if (HomeOrEnd(f, code)) return false;
    if (IsPrintable(code, keys::kSpace + 1)) {
        SelectByInitial(f, code);
        return false;
    }
    switch (code) {
        case keys::kLeft:
            f.current = f.current == 0 ? count - 1 : f.current - 1;
            f.redraw = true;
            return false;
        case keys::kRight:
        case keys::kSpace:
            f.current = (f.current + 1) % count;
            f.redraw = true;
            return false;
        case keys::kCtrlC:
            SetClipboardText(f.choices[f.current].label);
            return false;
        case keys::kBackspace:
        case keys::kDelete:
        case keys::kCtrlHome:
        case keys::kCtrlY:
        case keys::kCtrlV:
            return false;
        default:
            return true;
    }
}

// Whole 2-byte entries of a key list (low byte first); a dangling odd byte
// is no entry.
int EntryCount(const Text& list) {
    return static_cast<int>(list.size() / 2);
}

KeyCode Entry(const Text& list, int index) {
    const auto low = static_cast<unsigned char>(list[static_cast<std::size_t>(2 * index)]);
    const auto high = static_cast<unsigned char>(list[static_cast<std::size_t>(2 * index + 1)]);
    return static_cast<KeyCode>(static_cast<std::uint16_t>(low | (high << 8)));
}

int FindEntry(const Text& list, KeyCode code) {
    for (int i = 0; i < EntryCount(list); ++i) {
        if (Entry(list, i) == code) return i;
    }
    return -1;
}

// The one conversion applied to a key before it is looked up in the exit
// set. End is looked for as a whole entry, like every exit key: the bytes
// of End can also appear across two entries (a character code followed by
// a code whose low byte is 4Fh), which must not turn Enter into End.
KeyCode ConvertExitKey(KeyCode code) {
    switch (code) {
        case keys::kShiftTab:
            return keys::kUp;
        case keys::kTab:
            return keys::kEnter;
        case keys::kEnter:
            return FindEntry(ExitKeysPressed, keys::kEnd) >= 0 ? keys::kEnd : keys::kEnter;
        case keys::kCtrlF4:
        case keys::kAltF4:
            return keys::kEsc;
        default:
            return code;
    }
}

// True when the code ends the edit; ending then holds the code to return.
// The set is read afresh each time: a pop-up run from the key reader may
// have changed it in the middle of the edit.
bool EndsEdit(KeyCode code, KeyCode& ending) {
    code = ConvertExitKey(code);
    if (EntryCount(ExitKeysPressed) == 0) {
        ending = code;
        return true;
    }
    const int index = FindEntry(ExitKeysPressed, code);
    if (index >= 0) {
        // A reported list shorter than the pressed one reports the key itself.
        ending = index < EntryCount(ExitKeysReported) ? Entry(ExitKeysReported, index) : code;
        return true;
    }
    if (code < 0) {
        ending = code;
        return true;
    }
    return false;
}

void DrawArrowHeads(const Field& f, char left, char right) {
    WriteMark(f.row, f.column - 1, left);
    WriteMark(f.row, f.column + f.label_width, right);
}

KeyCode Edit(Field& f) {
    for (;;) {
        Locate(f.row, f.column);
        f.redraw = true;
        for (;;) {
            if (f.redraw) {
                DrawField(f);
                f.redraw = false;
            }
            int cursor_row = 0, cursor_column = 0;
            CursorCell(f, cursor_row, cursor_column);
            bool insert = GetInsertToggle();
            if (!IsChoiceField(f)) Locate(cursor_row, cursor_column);
            ShowCursor(f, insert);
            KeyCode code = ReadCode(f, insert);
            SetCursor(0);
            bool to_exit = true;
            if (code < 0) code = ResolveClick(f, code);
            if (code >= 0)
                to_exit = IsChoiceField(f) ? ChoiceKey(f, code) : PlainKey(f, code, insert);
            if (!to_exit) continue;
            KeyCode ending = 0;
            if (EndsEdit(code, ending)) return ending;
            break;  // ignored: the field is drawn again
        }
    }
}

}  // namespace

void EditField(std::int16_t& row, std::int16_t& column, std::int16_t& width, Text& text,
               std::int16_t& position, std::int16_t& key) {
    Field f;
    f.text = &text;
    f.length = static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX - 1));
    // Row or column 0: where the cursor is, made relative to the window the
    // field is placed in (the cursor's screen place taken as it is would put
    // a field inside a window off by the window's corner).
    f.row = row != 0 ? row : CursorRow() - WindowRowOffset();
    f.column = column != 0 ? column : CursorColumn() - WindowColumnOffset();
    f.position = std::clamp(static_cast<int>(position), 1, f.length + 1);
    f.width = width > 0 ? width : f.length + 1;
    f.hidden = HiddenChar != 0;

    if (!FieldChoices.empty()) f.choices = ParseChoices(FieldChoices);
    if (IsChoiceField(f)) {
        for (std::size_t i = 0; i < f.choices.size(); ++i) {
            f.label_width = std::max(f.label_width, static_cast<int>(f.choices[i].label.size()));
            if (f.choices[i].value == text) f.current = i;
        }
        DrawArrowHeads(f, kLeftArrowHead, kRightArrowHead);
    }
    SetColourScheme("u");

    key = Edit(f);
    position = static_cast<std::int16_t>(std::min(f.position, static_cast<int>(SHRT_MAX)));

    SetColourScheme("h");
    if (IsChoiceField(f)) DrawArrowHeads(f, ' ', ' ');
    Locate(f.row, f.column);
}
