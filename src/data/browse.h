// The look-up browse: a framed list of the records of a data file in the
// order of one key, produced lazily and kept in TempDir + "Browse.tmp", from
// which the operator picks one; and this program's browse hooks.
// Implemented by browse.cpp and browse_hooks.cpp (the hooks).
#pragma once

#include <cstdint>

#include "app/basic_types.h"

// Runs browse browse_number of the form file. result 0: a record was picked
// and read into the file's record variable (or, without a data file, a line
// was picked); -1: left without a pick; else the status of reading the pick.
void BrowseLookup(std::int16_t browse_number, std::int16_t& result);

// Hooks: the line for the data file's current record; applying a pick to a
// form field; the key limits of a browse (result 0).
Text BrowseLine(std::int16_t browse_number);
void AfterBrowse(std::int16_t browse_number, std::int16_t form_number, std::int16_t field);
std::int16_t BrowseSetup(std::int16_t browse_number, Text& lower_limit, Text& upper_limit);

// The form layer, which sits above the browse, as it registers itself at
// start-up (RegisterBrowseForms): the browse runs its criteria form through
// run_form, and AfterBrowse stores a pick in a form field through
// set_field_value. Until then a criteria form is passed over and a pick is
// not stored.
struct BrowseForms {
    void (*run_form)(std::int16_t& form_number, std::int16_t& last_key) = nullptr;
    std::int16_t (*set_field_value)(std::int16_t form_number, const Text& value, std::int16_t field,
                                    std::int16_t key) = nullptr;
};
void SetBrowseForms(const BrowseForms& forms);
const BrowseForms& RegisteredBrowseForms();
