// This program's form hooks: drawing a form and its fields, storing a typed
// value, and the check of the enquiry form (form 1), which looks the typed
// estate code up in the estates file.
#include "forms/form_driver.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/session_config.h"
#include "app/text_stack.h"
#include "console/colour_schemes.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "data/data_files.h"
#include "data/form_tables.h"
#include "data/record_ops.h"
#include "format/code_keys.h"
#include "forms/field_layout.h"

namespace {

constexpr std::size_t kEstateKeyLength = 2;

// The description of the choice entry whose code is exactly value; false
// when no entry has it. Entries are "|code,description".
bool FindChoice(const Text& options, const Text& value, Text& description) {
    std::size_t start = options.find('|');
    while (start != Text::npos) {
        std::size_t end = options.find('|', start + 1);
        Text entry = options.substr(start + 1, end == Text::npos ? Text::npos : end - start - 1);
        std::size_t comma = entry.find(',');
        Text code = entry.substr(0, comma);
        if (code == value) {
            description = comma == Text::npos ? Text() : entry.substr(comma + 1);
            return true;
        }
        start = end;
    }
    return false;
}

Text FixedWidth(Text text, int width) {
    text.resize(static_cast<std::size_t>(std::max(width, 0)), ' ');
    return text;
}

// The cursor as a text, for saving it on the text stack.
Text CursorCell() {
    std::int16_t row = CursorRow();
    std::int16_t column = CursorColumn();
    Text cell(4, '\0');
    std::memcpy(&cell[0], &row, 2);
    std::memcpy(&cell[2], &column, 2);
    return cell;
}

void MoveToCell(const Text& cell) {
    if (cell.size() != 4) return;
    std::int16_t row = 0;
    std::int16_t column = 0;
    std::memcpy(&row, &cell[0], 2);
    std::memcpy(&column, &cell[2], 2);
    MoveCursor(row, column);
}

}  // namespace

void DrawForm(std::int16_t form_number) {
    SetColourScheme("rh");
    if (form_number == 1) {
        // Centred on column 41; an odd length puts the extra half on the
        // side the even rounding of the half length gives.
        double half = std::nearbyint(static_cast<double>(MenuTitle.size()) / 2.0);
        MoveCursor(1, static_cast<std::int16_t>(std::max(1.0, 41.0 - half)));
        WriteText(MenuTitle);
    }
    SetColourScheme("n");
    int count = FormFieldCount(form_number);
    for (int field = 1; field <= count; ++field) {
        const FieldView view = ViewField(form_number, field);
        LocateInWindow(view.row, view.label_column);
        WriteText(view.label);
    }
    SetColourScheme("h");
    for (int field = 1; field <= count; ++field)
        DisplayField(form_number, static_cast<std::int16_t>(field));
}

void DisplayField(std::int16_t form_number, std::int16_t field) {
    const FieldView view = ViewField(form_number, field);
    std::int16_t row = view.row;
    std::int16_t column = view.value_column;
    LocateInWindow(row, column);
    if (view.Hidden()) return;

    Text value = FieldValue(field, form_number);
    std::int16_t width = view.line_width;
    if (!view.options.empty()) {
        Text description;
        if (FindChoice(view.options, value, description))
            WriteText(FixedWidth(description, view.length + view.description_width));
    } else if (width == 0) {
        WriteText(value);
    } else {
        // One piece of the line width per screen row, all starting at the
        // value's column; pieces that would fall below the screen are not
        // written.
        PushText(CursorCell());
        int screen_row = CursorRow();
        for (std::size_t start = 0; start < value.size() && screen_row <= ScreenRows();
             start += static_cast<std::size_t>(width), ++screen_row) {
            WriteText(value.substr(start, static_cast<std::size_t>(width)));
            ++row;
            LocateInWindow(row, column);
        }
        MoveToCell(PopText());
    }
}

std::int16_t SetFieldValue(std::int16_t form_number, const Text& value, std::int16_t field,
                           std::int16_t /*key*/) {
    if (FieldSpec(field, kFieldCheck, form_number) == kCheckNumber) {
        std::int16_t result = CheckNumberText(value, "");
        if (result != 0) return result;
    }
    StoreFieldValue(field, form_number, value);
    DisplayField(form_number, field);
    return 0;
}

std::int16_t CheckForm(std::int16_t form_number, std::int16_t key) {
    if (key == keys::kEsc || form_number != 1) return 0;
    Text packed = FixedWidth(CodeToPacked("0" + FieldValue(1, 1)), kEstateKeyLength);
    std::memcpy(EstateRecord, packed.data(), kEstateKeyLength);
    std::int16_t status = 0;
    ReadByKey(kEstatesFile, 0, Text(EstateRecord, kEstateKeyLength), 0, status);
    if (status != 0) {
        Beep();
        return -1;
    }
    return 0;
}
