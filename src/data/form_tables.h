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

// The form file: RootDir + "FORMS\" + ProgramName + ".JPN".
Text FormFilePath();

// Reads the form file into the tables, replacing whatever they held. Labels,
// choice lists and browse titles are translated while loading; FieldValue
// becomes blanks of each field's length and PageStartKeys 22 entries of 9
// blanks. A form file that is missing, holds nothing, is not a regular file
// or is longer than kMaxWholeFileBytes (app/safe_files.h) ends the program
// with a message naming the file.
void LoadFormFile();

// The loader on the file's content (what LoadFormFile does after reading
// the file); false, with every table empty, when content holds no record.
bool LoadFormText(const Text& content);

// Entries of FormWindow: the framed window the form is shown in, in screen
// coordinates; a top row of 0 shows the form on the full screen.
constexpr int kWindowTop = 1;
constexpr int kWindowLeft = 2;
constexpr int kWindowBottom = 3;
constexpr int kWindowRight = 4;

// Entries of FieldSpec.
constexpr int kFieldRow = 0;               // row of the label, relative to the window
constexpr int kFieldColumn = 1;            // column of the label; the value follows it
constexpr int kFieldLength = 2;            // length of the value
constexpr int kFieldLineWidth = 3;         // characters per shown line, 0 one line
constexpr int kFieldDescriptionWidth = 4;  // the area after the value
constexpr int kFieldFlags = 5;             // bits: see field_layout.h
constexpr int kFieldCheck = 6;             // 1 number check
constexpr int kFieldBrowse = 7;            // look-up browse on F4, 0 none

// Entries of BrowseSpec.
constexpr int kBrowseFile = 0;  // file identifier, 0 no data file
constexpr int kBrowseKey = 1;   // key number that orders the lines
constexpr int kBrowseTop = 2;   // window, screen coordinates
constexpr int kBrowseLeft = 3;
constexpr int kBrowseBottom = 4;
constexpr int kBrowseRight = 5;
constexpr int kBrowseCriteriaForm = 6;  // form run first, 0 none
constexpr int kBrowseNested = 7;        // browse F4 opens, 0 none

// Readers. Texts are copies owned by the caller.
Text FormKeys(int form);                                 // key list, untranslated
std::int16_t FormFieldCount(int form);                   // 0..MaxFields
std::int16_t FormLink(int form);                         // linked form, 0 none
std::int16_t FormWindow(int entry, int form);            // entry kWindowTop..kWindowRight
std::int16_t FieldSpec(int field, int entry, int form);  // entry kFieldRow..kFieldBrowse
Text FieldLabel(int field, int form);
Text FieldOptions(int field, int form);
Text FieldValue(int field, int form);            // exactly the field's length long
std::int16_t BrowseSpec(int entry, int browse);  // entry kBrowseFile..kBrowseNested
Text BrowseTitle(int browse);
Text PageStartKeys(int entry);  // 1..22, 9 bytes; empty outside

// Writers for the two tables that change after loading. StoreFieldValue
// belongs to the form driver (others go through SetFieldValue); the value is
// blank-padded or cut to the field's length. StorePageStartKey belongs to
// the receipts screen; the key is blank-padded or cut to 9 bytes.
void StoreFieldValue(int field, int form, const Text& value);
void StorePageStartKey(int entry, const Text& key);
