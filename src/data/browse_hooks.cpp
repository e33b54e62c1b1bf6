// This program's browse hooks: browse 1 lists the estates by code, browse 2
// (opened with F4 from browse 1) the same estates by name, with the same
// line.
#include "data/browse.h"

#include "app/packed_digits.h"
#include "data/data_files.h"
#include "data/record_layouts.h"

namespace {

constexpr std::int16_t kEstatesByCode = 1;
constexpr std::int16_t kEstatesByName = 2;

// The estate code as the form's field holds it: the last 3 of its 4 digits.
Text EstateCode() {
    const Text digits =
        UnpackDigits(Text(EstateRecord + layout::estate::kCode, layout::estate::kCodeSize));
    return digits.substr(digits.size() - 3);
}

}  // namespace

Text BrowseLine(std::int16_t browse_number) {
    if (browse_number != kEstatesByCode && browse_number != kEstatesByName) return Text();
    return EstateCode() + "  " +
           Text(EstateRecord + layout::estate::kName, layout::estate::kNameSize);
}

// A pick in the nested browse by name comes here without a form field (form
// 0, field 0): it has already left the estate in EstateRecord, and the
// browse by code that opened it stores the code in its own field.
void AfterBrowse(std::int16_t browse_number, std::int16_t form_number, std::int16_t field) {
    if (browse_number != kEstatesByCode || form_number == 0 || field == 0) return;
    const BrowseForms& forms = RegisteredBrowseForms();
    if (forms.set_field_value != nullptr)
        forms.set_field_value(form_number, EstateCode(), field, 0);
}

std::int16_t BrowseSetup(std::int16_t /*browse_number*/, Text& lower_limit, Text& upper_limit) {
    lower_limit.clear();
    upper_limit.clear();
    return 0;
}
