// RunForm: draws a form of the form tables, edits its fields one after
// another with the field editor and moves between them by the key that ended
// each edit, until a key ends the form and its check lets it go.
#include "forms/form_driver.h"

#include <algorithm>

#include "app/session_config.h"
#include "console/colour_schemes.h"
#include "console/console.h"
#include "console/field_editor.h"
#include "console/keyboard.h"
#include "console/window_stack.h"
#include "data/browse.h"
#include "data/form_tables.h"
#include "forms/field_layout.h"

namespace {

struct EditableRange {
    int first = 0;  // 0 when the form has no editable field
    int last = 0;
};

EditableRange FindEditableRange(int form) {
    EditableRange range;
    for (int field = 1; field <= FormFieldCount(form); ++field) {
        if (IsDisplayOnly(form, field)) continue;
        if (range.first == 0) range.first = field;
        range.last = field;
    }
    return range;
}

bool AllBlank(const Text& text) {
    return text.find_first_not_of(' ') == Text::npos;
}

void BlankDescription(const FieldView& view) {
    if (view.description_width <= 0 || view.DisplayOnly()) return;
    LocateInWindow(view.row, static_cast<std::int16_t>(view.value_column + view.length));
    WriteBlanks(view.description_width);
}

// A pick in the field's browse stores the chosen code through AfterBrowse
// and moves on as Down would, or ends the form as Enter would when this is
// its last field and nothing is linked to it. A cancelled browse gives 0.
KeyCode OfferBrowse(int form, int field, const FieldView& view) {
    std::int16_t browse = view.browse;
    if (browse == 0) return 0;
    std::int16_t result = -1;
    BrowseLookup(browse, result);
    if (result != 0) return 0;
    AfterBrowse(browse, static_cast<std::int16_t>(form), static_cast<std::int16_t>(field));
    if (field == FormFieldCount(form) && FormLink(form) == 0) return keys::kEnter;
    return keys::kDown;
}

// Where the cursor starts: on the first character, or with flag 8 after the
// last non-blank one.
std::int16_t StartPosition(const FieldView& view, const Text& working) {
    if (!view.CursorAtEnd()) return 1;
    // A full field of the largest length puts the cursor at 32768, which a
    // 16-bit position cannot hold: it stays at 32767.
    std::size_t used = working.find_last_not_of(' ');
    std::size_t after = used == Text::npos ? 1 : std::min<std::size_t>(used + 2, 32767);
    return static_cast<std::int16_t>(after);
}

// After an edit, the text as typed at the value's place and the description
// area blank again. A hidden entry keeps its mask on the screen: its text is
// never written out.
void ShowTypedText(const FieldView& view, const Text& working) {
    if (view.description_width <= 0) return;
    LocateInWindow(view.row, view.value_column);
    if (view.Hidden())
        MoveCursor(CursorRow(), static_cast<std::int16_t>(CursorColumn() + working.size()));
    else
        WriteText(working);
    WriteBlanks(view.description_width);
}

// Edits one field; last_key becomes the key the driver acts on. A display
// only field is not edited and last_key stays as it was, so the key that led
// to it is applied again and the field is passed over.
void EditCurrentField(int form, int field, KeyCode& last_key) {
    if (IsDisplayOnly(form, field)) return;
    const FieldView view = ViewField(form, field);
    SetExitKeys("+ea", FormKeys(form) + ",3b00");
    if (view.Hidden()) SetExitKeys("h", "");

    Text stored = FieldValue(field, form);
    Text working = view.StartsBlank() ? Text(stored.size(), ' ') : stored;
    BlankDescription(view);

    for (;;) {
        SetFieldChoices(view.options);
        std::int16_t position = StartPosition(view, working);
        std::int16_t row = view.row;
        std::int16_t column = view.value_column;
        std::int16_t width = view.line_width;
        EditField(row, column, width, working, position, last_key);

        if (last_key == keys::kF1) {
            // A topic of blanks alone would name no help document: no help.
            Text topic = MenuName;
            topic.erase(topic.find_last_not_of(' ') + 1);
            if (!topic.empty()) ShowHelp(topic);
            last_key = 0;
            break;
        }
        if (last_key == keys::kF4) {
            last_key = OfferBrowse(form, field, view);
            break;
        }
        ShowTypedText(view, working);
        if (last_key == keys::kEsc) {
            DisplayField(static_cast<std::int16_t>(form), static_cast<std::int16_t>(field));
            break;
        }
        // A blank start left blank keeps what the field held.
        if (view.StartsBlank() && AllBlank(working)) working = stored;
        if (SetFieldValue(static_cast<std::int16_t>(form), working,
                          static_cast<std::int16_t>(field), last_key) == 0)
            break;
        Beep();
    }

    if (view.Hidden()) SetExitKeys("v", "");
    SetExitKeys("-", "");
}

// The first field, in field order, that may be edited and whose label,
// value or description area holds the clicked cell; 0 for none.
int FieldUnderClick(int form, KeyCode key) {
    int cell = -static_cast<int>(key);
    // A form without a window (top row 0) counts from the screen, whatever
    // its other window entries say.
    bool windowed = FormWindow(kWindowTop, form) != 0;
    int row = cell % 100 - (windowed ? FormWindow(kWindowTop, form) : 0);
    int column = cell / 100 - (windowed ? FormWindow(kWindowLeft, form) : 0);
    for (int field = 1; field <= FormFieldCount(form); ++field) {
        if (IsDisplayOnly(form, field)) continue;
        FieldArea area = FieldAreaOf(ViewField(form, field));
        if (row >= area.top && row < area.top + area.rows && column >= area.left &&
            column < area.left + area.columns)
            return field;
    }
    return 0;
}

bool EndsTheCaller(KeyCode key) {
    return key == keys::kPgUp || key == keys::kPgDn || key == keys::kEnd || key == keys::kCtrlB ||
           key == keys::kEnter || key == keys::kDown || key == keys::kUp;
}

// Moves between the fields until a key ends the form.
void EditFields(int form, bool linked_run, KeyCode& last_key) {
    EditableRange range = FindEditableRange(form);
    int current = range.first;
    while (range.first != 0 && current >= range.first && current <= range.last) {
        EditCurrentField(form, current, last_key);
        range = FindEditableRange(form);
        KeyCode key = last_key;
        std::int16_t link = FormLink(form);

        if (key == keys::kPgUp) {
            current = range.first;
        } else if (key == keys::kPgDn) {
            current = range.last;
        } else if (key == keys::kEnd || key == keys::kCtrlB) {
            return;
        } else if (key == keys::kEsc) {
            if (current <= range.first) return;
            current = range.first;
        } else if ((key == keys::kEnter || key == keys::kDown || key == keys::kF2) && link != 0 &&
                   (key == keys::kF2 || current == range.last)) {
            std::int16_t linked_form = static_cast<std::int16_t>(-link);
            RunForm(linked_form, last_key);
            if (EndsTheCaller(last_key)) return;
        } else if (key == keys::kEnter) {
            ++current;
        } else if (key == keys::kDown) {
            if (current < range.last) ++current;
        } else if (key == keys::kF2) {
            // No linked form: stay.
        } else if (key == keys::kUp) {
            if (current > range.first) {
                --current;
            } else if (linked_run) {
                last_key = keys::kEsc;
                return;
            }
        } else if (key < 0) {
            int field = FieldUnderClick(form, key);
            if (field != 0) current = field;
        } else if (key == 0) {
            // Edit the same field again.
        } else {
            return;
        }
    }
}

}  // namespace

void RunForm(std::int16_t& form_number, std::int16_t& last_key) {
    bool linked_run = form_number < 0;
    // -32768 has no positive counterpart; it names no form anyway.
    if (linked_run)
        form_number = form_number == -32768 ? 32767 : static_cast<std::int16_t>(-form_number);
    int form = form_number;

    bool windowed = FormWindow(kWindowTop, form) != 0;
    if (windowed) {
        SetColourScheme("+n");
        OpenWindow(FormWindow(kWindowTop, form), FormWindow(kWindowLeft, form),
                   FormWindow(kWindowBottom, form), FormWindow(kWindowRight, form));
        DrawWindowFrame(2);
        SetColourScheme("-");
    }
    DrawForm(form_number);

    // A form the operator cannot edit cannot be corrected either: its check
    // runs once, whatever it says, instead of being asked again for ever.
    bool editable = FindEditableRange(form).first != 0;
    do {
        EditFields(form, linked_run, last_key);
    } while (CheckForm(form_number, last_key) == -1 && editable);

    if (windowed) CloseWindow();
}

void RegisterBrowseForms() {
    SetBrowseForms({RunForm, SetFieldValue});
}
