// The form driver: runs a form of the form file, with this program's form
// hooks. Implemented by form_driver.cpp (RunForm, RegisterBrowseForms) and
// form_hooks.cpp (the hooks).
#pragma once

#include <cstdint>

#include "app/basic_types.h"

// Runs form form_number (negative: a linked run; replaced by its absolute
// value) until it ends; last_key is the key that ended it (27 = Esc).
void RunForm(std::int16_t& form_number, std::int16_t& last_key);

// Hooks: title, labels and values; one field's stored value.
void DrawForm(std::int16_t form_number);
void DisplayField(std::int16_t form_number, std::int16_t field);

// Stores and shows a field's value; 0 when accepted, else the non-zero
// result of the number check with nothing stored.
std::int16_t SetFieldValue(std::int16_t form_number, const Text& value, std::int16_t field,
                           std::int16_t key);

// 0 lets the form end, -1 makes the operator edit it again.
std::int16_t CheckForm(std::int16_t form_number, std::int16_t key);

// Lets the browse, which sits below the form layer, run criteria forms
// (RunForm) and store picks in form fields (SetFieldValue). Start-up calls
// it.
void RegisterBrowseForms();
