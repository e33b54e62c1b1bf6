#include "forms/field_layout.h"

#include <algorithm>

#include "data/form_tables.h"

namespace {

std::int16_t ClampToInt16(int value) {
    return static_cast<std::int16_t>(std::clamp(value, -32768, 32767));
}

}  // namespace

FieldView ViewField(int form, int field) {
    FieldView view;
    view.row = FieldSpec(field, kFieldRow, form);
    view.label_column = FieldSpec(field, kFieldColumn, form);
    view.length = FieldSpec(field, kFieldLength, form);
    view.line_width = std::max<std::int16_t>(FieldSpec(field, kFieldLineWidth, form), 0);
    view.description_width =
        std::max<std::int16_t>(FieldSpec(field, kFieldDescriptionWidth, form), 0);
    view.flags = FieldSpec(field, kFieldFlags, form);
    view.check = FieldSpec(field, kFieldCheck, form);
    view.browse = FieldSpec(field, kFieldBrowse, form);
    view.label = FieldLabel(field, form);
    view.options = FieldOptions(field, form);
    view.value_column = ClampToInt16(view.label_column + static_cast<int>(view.label.size()));
    return view;
}

bool IsDisplayOnly(int form, int field) {
    return (FieldSpec(field, kFieldFlags, form) & kFlagDisplayOnly) != 0;
}

FieldArea FieldAreaOf(const FieldView& view) {
    int length = std::max<std::int16_t>(view.length, 0);
    int width = view.line_width;
    int line = width == 0 ? length : width;
    // Every row the value is shown on counts, the last, shorter one too:
    // length / width alone would drop that row, and leave a value shorter
    // than its line width with no clickable row at all.
    int rows = width == 0 ? 1 : std::max(1, (length + width - 1) / width);
    FieldArea area;
    area.top = view.row;
    area.left = view.label_column;
    area.rows = rows;
    area.columns = static_cast<int>(view.label.size()) + line + view.description_width;
    return area;
}
