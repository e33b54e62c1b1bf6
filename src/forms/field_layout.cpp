#include "forms/field_layout.h"

#include <algorithm>

#include "data/form_tables.h"

namespace {

std::int16_t ClampToInt16(int value) {
    return static_cast<std::int16_t>(std::clamp(value, -32768, 32767));
}

}  // namespace

bool IsDisplayOnly(int form, int field) {
    return (FieldSpec(field, 5, form) & kFlagDisplayOnly) != 0;
}

std::int16_t FieldRow(int form, int field) {
    return FieldSpec(field, 0, form);
}

std::int16_t ValueColumn(int form, int field) {
    return ClampToInt16(FieldSpec(field, 1, form) +
                        static_cast<int>(FieldLabel(field, form).size()));
}

std::int16_t LineWidth(int form, int field) {
    return std::max<std::int16_t>(FieldSpec(field, 3, form), 0);
}

FieldArea FieldAreaOf(int form, int field) {
    int length = std::max<std::int16_t>(FieldSpec(field, 2, form), 0);
    int width = LineWidth(form, field);
    int line = width == 0 ? length : width;
    // Every row the value is shown on counts, the last, shorter one too:
    // length / width alone would drop that row, and leave a value shorter
    // than its line width with no clickable row at all.
    int rows = width == 0 ? 1 : std::max(1, (length + width - 1) / width);
    FieldArea area;
    area.top = FieldRow(form, field);
    area.left = FieldSpec(field, 1, form);
    area.rows = rows;
    area.columns = static_cast<int>(FieldLabel(field, form).size()) + line +
                   std::max<std::int16_t>(FieldSpec(field, 4, form), 0);
    return area;
}
