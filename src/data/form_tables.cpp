// The form tables and the loader of the form file.
//
// The tables grow only as records are actually read: a count in the file
// (up to 32767) is an upper bound, never an allocation size, so a damaged
// count costs nothing and a file that ends early leaves short tables whose
// missing entries read as 0 or empty through the accessors.
#include "data/form_tables.h"

#include <algorithm>
#include <array>
#include <vector>

#include "app/item_reader.h"
#include "app/language.h"
#include "app/program.h"
#include "app/safe_files.h"
#include "app/session_config.h"
#include "app/shutdown.h"

// FormCount keeps the count the file states, so it can exceed the forms actually loaded when the
// file ends early; the accessors go by the size of the forms table, not by this count.
std::int16_t FormCount = 0;
std::int16_t MaxFields = 0;
std::int16_t BrowseCount = 0;

namespace {

// Fields and browses have eight numbers each.
constexpr int kSpecEntries = kFieldBrowse + 1;
// Browses reuse the field array length: kBrowseNested, their last entry, is 7, just as
// kFieldBrowse is, so both hold the eight numbers 0..7.
static_assert(kBrowseNested + 1 == kSpecEntries);
constexpr int kPageStartKeys = 22;
constexpr std::size_t kPageStartKeyLength = 9;

// spec is indexed by the kField constants; value is kept exactly kFieldLength characters long by
// FixedLength.
struct FieldEntry {
    std::array<std::int16_t, kSpecEntries> spec{};
    Text label;
    Text options;
    Text value;
};

struct FormEntry {
    Text keys;
    std::int16_t field_count = 0;
    std::int16_t link = 0;
    // Four entries, kWindowTop..kWindowRight, stored 0-based: FormWindow reads entry 1 from index
    // 0.
    std::array<std::int16_t, kWindowRight> window{};
    std::vector<FieldEntry> fields;  // the fields read, at most field_count
};

struct BrowseEntry {
    std::array<std::int16_t, kSpecEntries> spec{};
    Text title;
};

std::vector<FormEntry> forms;
std::vector<BrowseEntry> browses;
// Starts as 22 keys of 9 blanks; ClearTables restores this on every load.
std::vector<Text> page_start_keys(kPageStartKeys, Text(kPageStartKeyLength, ' '));

// Null for 0, negative or any form past those loaded; every accessor turns that null into 0 or the
// empty text.
const FormEntry* FindForm(int form) {
    if (form < 1 || form > static_cast<int>(forms.size())) return nullptr;
    return &forms[form - 1];
}

// Checks against the fields kept, not field_count, so a field cut by MaxFields or missing from a
// short file reads as null.
FieldEntry* FindField(int field, int form) {
    if (form < 1 || form > static_cast<int>(forms.size())) return nullptr;
    std::vector<FieldEntry>& fields = forms[form - 1].fields;
    if (field < 1 || field > static_cast<int>(fields.size())) return nullptr;
    return &fields[field - 1];
}

const BrowseEntry* FindBrowse(int browse) {
    if (browse < 1 || browse > static_cast<int>(browses.size())) return nullptr;
    return &browses[browse - 1];
}

// A negative length gives the empty text; otherwise the text is cut or blank-padded, e.g. "AB" at
// 4 gives "AB  " and "ABCDE" at 3 gives "ABC".
Text FixedLength(const Text& text, std::int16_t length) {
    Text fixed = text.substr(0, std::max<std::int16_t>(length, 0));
    fixed.resize(std::max<std::int16_t>(length, 0), ' ');
    return fixed;
}

// Comment lines may stand before any record: whole lines whose first
// non-blank character is an apostrophe. A blank line is not a comment (it
// is an empty item).
void SkipComments(ItemReader& reader) {
    while (!reader.AtEnd()) {
        Text line = reader.PeekLine();
        std::size_t first = line.find_first_not_of(" \t");
        // A blank line (npos) also stops the skipping, so it is read as an item.
        if (first == Text::npos || line[first] != '\'') return;
        reader.SkipLine();
    }
}

// Field parts beyond MaxFields are read (so the items that follow stay in
// step) but not kept.
void ReadField(ItemReader& reader, FieldEntry& field) {
    // Item order of a field: row, column, label, the six numbers kFieldLength..kFieldBrowse, then
    // options.
    reader.ReadNumber(field.spec[kFieldRow]);
    reader.ReadNumber(field.spec[kFieldColumn]);
    reader.ReadText(field.label);
    for (int entry = kFieldLength; entry <= kFieldBrowse; ++entry)
        reader.ReadNumber(field.spec[entry]);
    reader.ReadText(field.options);
    // The value is blanked before translation; translation touches only label and options.
    field.value = FixedLength("", field.spec[kFieldLength]);
    field.label = TranslateText(field.label);
    field.options = TranslateText(field.options);
}

void ReadForm(ItemReader& reader, FormEntry& form) {
    reader.ReadText(form.keys);
    std::int16_t count = 0;
    reader.ReadNumber(count);
    reader.ReadNumber(form.link);
    for (std::int16_t& entry : form.window) reader.ReadNumber(entry);
    // Example: count 12 with MaxFields 10 reads all 12 fields to keep the reader in step but keeps
    // 10, and field_count becomes 10.
    count = std::max<std::int16_t>(count, 0);
    form.field_count = std::min(count, MaxFields);
    // Stopping at end of content can leave fewer fields than field_count; FormFieldCount still
    // reports field_count.
    for (int field = 1; field <= count && !reader.AtEnd(); ++field) {
        FieldEntry entry;
        ReadField(reader, entry);
        if (field <= form.field_count) form.fields.push_back(std::move(entry));
    }
}

void ReadBrowse(ItemReader& reader, BrowseEntry& browse) {
    // Item order of a browse: the six numbers kBrowseFile..kBrowseCriteriaForm, the title, then
    // kBrowseNested.
    for (int entry = kBrowseFile; entry <= kBrowseCriteriaForm; ++entry)
        reader.ReadNumber(browse.spec[entry]);
    reader.ReadText(browse.title);
    reader.ReadNumber(browse.spec[kBrowseNested]);
    browse.title = TranslateText(browse.title);
}

void ClearTables() {
    // MaxFields must be reset here because ReadForm caps each form's fields by it.
    FormCount = MaxFields = BrowseCount = 0;
    forms.clear();
    browses.clear();
    page_start_keys.assign(kPageStartKeys, Text(kPageStartKeyLength, ' '));
}

}  // namespace

bool LoadFormText(const Text& content) {
    ClearTables();
    ItemReader reader(content);
    enum class State { kCounts, kForms, kBrowseCount, kBrowses, kDone };
    State state = State::kCounts;
    // Comments are skipped before each record, so they may stand between any two records; a file
    // that runs out mid-table simply ends the loop.
    while (!reader.AtEnd() && state != State::kDone) {
        SkipComments(reader);
        if (reader.AtEnd()) break;
        switch (state) {
            case State::kCounts:
                reader.ReadNumber(FormCount);
                reader.ReadNumber(MaxFields);
                FormCount = std::max<std::int16_t>(FormCount, 0);
                MaxFields = std::max<std::int16_t>(MaxFields, 0);
                // With no forms announced, the next record is read as the browse count.
                state = FormCount > 0 ? State::kForms : State::kBrowseCount;
                break;
            case State::kForms:
                forms.emplace_back();
                ReadForm(reader, forms.back());
                // Compared with >= so that reaching the announced count, never more, moves on to
                // the browse count.
                if (static_cast<int>(forms.size()) >= FormCount) state = State::kBrowseCount;
                break;
            case State::kBrowseCount:
                reader.ReadNumber(BrowseCount);
                BrowseCount = std::max<std::int16_t>(BrowseCount, 0);
                state = BrowseCount > 0 ? State::kBrowses : State::kDone;
                break;
            case State::kBrowses:
                browses.emplace_back();
                ReadBrowse(reader, browses.back());
                if (static_cast<int>(browses.size()) >= BrowseCount) state = State::kDone;
                break;
            case State::kDone:
                break;
        }
    }
    // Browses without any form still count as failure; every table and count is cleared again.
    if (forms.empty()) {
        ClearTables();
        return false;
    }
    return true;
}

Text FormFilePath() {
    return RootDir + "FORMS\\" + ProgramName + ".JPN";
}

void LoadFormFile() {
    const Text path = FormFilePath();
    Text content;
    // A refused file gets the message for its own outcome; any outcome other than kRead, or
    // content holding no form, gets the message that no form could be read.
    const ReadOutcome outcome = ReadBoundedFile(path, kMaxWholeFileBytes, content);
    if (RefusedWholeFile(outcome)) EndProgramWithMessage(RefusedFileMessage(path, outcome));
    if (outcome != ReadOutcome::kRead || !LoadFormText(content))
        EndProgramWithMessage(TranslateText("No es pot llegir cap formulari del fitxer ") + path);
}

Text FormKeys(int form) {
    const FormEntry* entry = FindForm(form);
    return entry ? entry->keys : Text();
}

std::int16_t FormFieldCount(int form) {
    const FormEntry* entry = FindForm(form);
    return entry ? entry->field_count : 0;
}

std::int16_t FormLink(int form) {
    const FormEntry* entry = FindForm(form);
    return entry ? entry->link : 0;
}

std::int16_t FormWindow(int entry, int form) {
    const FormEntry* found = FindForm(form);
    if (!found || entry < kWindowTop || entry > kWindowRight) return 0;
    return found->window[entry - kWindowTop];
}

std::int16_t FieldSpec(int field, int entry, int form) {
    const FieldEntry* found = FindField(field, form);
    // Entries are 0-based, 0..7, unlike FormWindow's 1..4.
    if (!found || entry < 0 || entry >= kSpecEntries) return 0;
    return found->spec[entry];
}

Text FieldLabel(int field, int form) {
    const FieldEntry* found = FindField(field, form);
    return found ? found->label : Text();
}

Text FieldOptions(int field, int form) {
    const FieldEntry* found = FindField(field, form);
    return found ? found->options : Text();
}

Text FieldValue(int field, int form) {
    const FieldEntry* found = FindField(field, form);
    return found ? found->value : Text();
}

std::int16_t BrowseSpec(int entry, int browse) {
    const BrowseEntry* found = FindBrowse(browse);
    if (!found || entry < 0 || entry >= kSpecEntries) return 0;
    return found->spec[entry];
}

Text BrowseTitle(int browse) {
    const BrowseEntry* found = FindBrowse(browse);
    return found ? found->title : Text();
}

Text PageStartKeys(int entry) {
    // Keys are 1-based; outside 1..22 the empty text is returned, not blanks.
    if (entry < 1 || entry > static_cast<int>(page_start_keys.size())) return Text();
    return page_start_keys[entry - 1];
}

void StoreFieldValue(int field, int form, const Text& value) {
    FieldEntry* found = FindField(field, form);
    // A value for a missing field is dropped; e.g. "ABCDEFG" into a field of length 5 is kept as
    // "ABCDE".
    if (found) found->value = FixedLength(value, found->spec[kFieldLength]);
}

void StorePageStartKey(int entry, const Text& key) {
    if (entry < 1 || entry > static_cast<int>(page_start_keys.size())) return;
    // Each key is kept exactly 9 bytes long, cut or blank-padded.
    page_start_keys[entry - 1] = FixedLength(key, static_cast<std::int16_t>(kPageStartKeyLength));
}
