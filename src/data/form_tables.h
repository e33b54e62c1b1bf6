// The form tables: every form and look-up browse of the program, read once
// at start-up from FORMS\<ProgramName>.JPN (an item text file) and read by
// the form driver, the browse and the receipts screen.
//
// Indices are 1-based as in the form file (FieldSpec and BrowseSpec entries
// 0-based, FormWindow entries 1..4). Every accessor checks its indices: a
// read outside a table gives 0 or the empty text, a write outside a table is
// ignored, so a damaged form file or a bad number in it can never reach
// memory outside the tables.
#pragma once

#include <cstdint>

#include "app/basic_types.h"

// The counts as the form file gives them, negative ones taken as 0.
// MaxFields bounds every form's field count (fields beyond it are read from
// the file but not kept).
extern std::int16_t FormCount;
extern std::int16_t MaxFields;
extern std::int16_t BrowseCount;

// Reads RootDir + "FORMS\" + ProgramName + ".JPN" into the tables, replacing
// whatever they held. Labels, choice lists and browse titles are translated
// while loading; FieldValue becomes blanks of each field's length and
// PageStartKeys 22 entries of 9 blanks. A form file that is missing or holds
// nothing ends the program with a message naming the file.
void LoadFormFile();

// The loader on the file's content (what LoadFormFile does after reading
// the file); false, with every table empty, when content holds no record.
bool LoadFormText(const Text& content);

// Readers. Texts are copies owned by the caller.
Text FormKeys(int form);                                 // key list, untranslated
std::int16_t FormFieldCount(int form);                   // 0..MaxFields
std::int16_t FormLink(int form);                         // linked form, 0 none
std::int16_t FormWindow(int entry, int form);            // 1 top, 2 left, 3 bottom, 4 right
std::int16_t FieldSpec(int field, int entry, int form);  // entry 0..7
Text FieldLabel(int field, int form);
Text FieldOptions(int field, int form);
Text FieldValue(int field, int form);            // exactly FieldSpec(field, 2) long
std::int16_t BrowseSpec(int entry, int browse);  // entry 0..7
Text BrowseTitle(int browse);
Text PageStartKeys(int entry);  // 1..22, 9 bytes; empty outside

// Writers for the two tables that change after loading. StoreFieldValue
// belongs to the form driver (others go through SetFieldValue); the value is
// blank-padded or cut to the field's length. StorePageStartKey belongs to
// the receipts screen; the key is blank-padded or cut to 9 bytes.
void StoreFieldValue(int field, int form, const Text& value);
void StorePageStartKey(int entry, const Text& key);
