// Whether the enquiry form, form 1, can be used at all: a form with no field
// to edit returns at once without reading a key, and one whose key list
// reports no Esc can never be left, so either fault in a damaged form file
// would keep the operator in the main loop for good.
#pragma once

#include "app/basic_types.h"

// Empty when form 1 of the loaded form tables has an editable field and a
// key reported as Esc; otherwise the operator's message, in the session
// language, naming the form file (FormFilePath) and the form.
Text FormOneTrap();

// At start-up, after LoadFormFile: a form 1 that FormOneTrap finds fault
// with ends the program in order with its message.
void RefuseTrappingFormFile();
