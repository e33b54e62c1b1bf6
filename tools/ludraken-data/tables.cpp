/*
 * Describes the four tables the tool knows (owners, estates, units, receipts): each table's
 * data-file base name, record size, CSV columns and the key layout its file is created with.
 * Tables() builds the list once and keeps it, so FindTable's pointers stay valid for the life of
 * the program. DataPath and DictionaryPath place a table's files under an installation root.
 * KeyZeroImage and KeyZeroImageInto give a record's key 0 as bytes whose plain comparison follows
 * the table's key order, which the import's merge walk depends on.
 */
#include "tables.h"

#include <algorithm>
#include <filesystem>

#include "data/record_layouts.h"
#include "recman/record_manager.h"

namespace {

// The collating sequence of estate names: Catalan and Spanish names in
// alphabetical order whatever their accents and case. Letters map to their
// unaccented capital (Ç to C, Ñ to N, L·L keeps its middle dot).
std::array<std::uint8_t, 256> NameCollating() {
    // Every byte starts as its own weight, so any byte not remapped below sorts as it stands.
    std::array<std::uint8_t, 256> table{};
    for (int b = 0; b < 256; ++b) table[b] = static_cast<std::uint8_t>(b);
    // ASCII lower case weighs as upper case: 'a' (97) becomes 'A' (65).
    for (int b = 'a'; b <= 'z'; ++b) table[b] = static_cast<std::uint8_t>(b - 32);
    const struct {
        const char* codes;
        char letter;
    } groups[] = {
        {"\x83\x84\x85\x86\x8E\x8F\xA0\xB5\xB6\xB7\xC6\xC7", 'A'},
        {"\x80\x87", 'C'},
        {"\x82\x88\x89\x8A\x90\xD2\xD3\xD4", 'E'},
        {"\x8B\x8C\x8D\xA1\xD6\xD7\xD8\xDE", 'I'},
        {"\xA4\xA5", 'N'},
        {"\x93\x94\x95\x99\xA2\xE0\xE2\xE3\xE4\xE5", 'O'},
        {"\x81\x96\x97\x9A\xA3\xE9\xEA\xEB", 'U'},
        {"\x98\xEC\xED", 'Y'},
    };
    // Each byte listed in a group takes that group's capital letter as its weight, so those bytes
    // and the plain letter compare equal.
    for (const auto& g : groups) {
        for (const char* p = g.codes; *p; ++p) {
            table[static_cast<unsigned char>(*p)] = static_cast<std::uint8_t>(g.letter);
        }
    }
    return table;
}

// A key of one segment: its length is the segment's, and duplicates says whether the file accepts
// repeated values of it.
KeySpec Key(std::uint16_t offset, std::uint16_t length, std::uint16_t flags, bool duplicates) {
    KeySpec key;
    key.segments.push_back({offset, length, flags});
    key.length = length;
    key.duplicates = duplicates;
    return key;
}

FileSpec Spec(std::size_t record_size, std::vector<KeySpec> keys) {
    FileSpec spec;
    spec.record_length = static_cast<std::uint16_t>(record_size);
    // Every table gets the same page size and owner; only the record length and keys differ.
    spec.page_size = 4096;
    spec.owner = layout::kDataOwner;
    spec.keys = std::move(keys);
    return spec;
}

std::vector<TableDef> MakeTables() {
    namespace o = layout::owner;
    namespace e = layout::estate;
    namespace u = layout::unit;
    namespace r = layout::receipt;
    // Estates are built apart because their second key, on the name, allows duplicates and is
    // compared through the collating table set just below.
    FileSpec estates = Spec(e::kSize, {Key(e::kCode, e::kCodeSize, 0, false),
                                       Key(e::kName, e::kNameSize, kSegAlternate, true)});
    estates.has_collating = true;
    estates.collating_name = "NOMSCAES";
    estates.collating = NameCollating();
    return {
        {"owners",
         "PropietV",
         o::kSize,
         {{"code", ColumnKind::kCode, o::kCode, o::kCodeSize},
          {"name", ColumnKind::kText, o::kName, o::kNameSize}},
         Spec(o::kSize, {Key(o::kCode, o::kCodeSize, 0, false)})},
        {"estates",
         "FinquesV",
         e::kSize,
         {{"code", ColumnKind::kShortCode, e::kCode, e::kCodeSize},
          {"owner", ColumnKind::kCode, e::kOwner, e::kOwnerSize},
          {"name", ColumnKind::kText, e::kName, e::kNameSize},
          {"name_choice", ColumnKind::kChar, e::kNameChoice, 1}},
         estates},
        {"units",
         "DepartaV",
         u::kSize,
         {{"estate", ColumnKind::kShortCode, u::kEstate, u::kCodeSize},
          {"unit", ColumnKind::kShortCode, u::kUnit, u::kCodeSize},
          {"name", ColumnKind::kText, u::kName, u::kNameSize}},
         Spec(u::kSize, {Key(u::kEstate, u::kKeySize, 0, false)})},
        {"receipts",
         "CobramV",
         r::kSize,
         {{"estate", ColumnKind::kShortCode, r::kEstate, r::kCodeSize},
          {"unit", ColumnKind::kShortCode, r::kUnit, r::kCodeSize},
          {"date", ColumnKind::kDate, r::kDate, r::kDateSize},
          {"series", ColumnKind::kSeries, r::kSeries, 1},
          {"amount", ColumnKind::kAmount, r::kAmount, 4},
          {"state", ColumnKind::kState, r::kState, 1}},
         Spec(r::kSize, {Key(r::kEstate, r::kKeySize, 0, true)})},
    };
}

}  // namespace

const std::vector<TableDef>& Tables() {
    // A function-local static is built on the first call only, and that first initialisation is
    // thread-safe in C++11.
    static const std::vector<TableDef> tables = MakeTables();
    return tables;
}

const TableDef* FindTable(const std::string& name) {
    for (const TableDef& t : Tables()) {
        if (name == t.name) return &t;
    }
    // An unknown name gives nullptr.
    return nullptr;
}

std::string DataPath(const std::string& root, const TableDef& table) {
    // A root of "/srv/x" and a base of "PropietV" give "/srv/x/DADES/PropietV.dat".
    return (std::filesystem::path(root) / "DADES" / (std::string(table.base) + ".dat")).string();
}

std::string DictionaryPath(const std::string& root, const TableDef& table) {
    return (std::filesystem::path(root) / "ddf" / (std::string(table.base) + ".xdf")).string();
}

std::string KeyZeroImage(const TableDef& table, const std::string& record) {
    const KeySpec& key = table.spec.keys[0];
    return SortImage(table.spec, key, RecordKey(key, record.data()));
}

void KeyZeroImageInto(const TableDef& table, const char* record, char* image) {
    const FileSpec& spec = table.spec;
    const KeySpec& key = spec.keys[0];
    std::size_t at = 0;
    for (const KeySegment& seg : key.segments) {
        const char* from = record + seg.offset;
        // Binary segments are copied with their bytes reversed, so a little-endian number compares
        // from its most significant byte.
        if (seg.flags & kSegBinary) {
            std::reverse_copy(from, from + seg.length, image + at);
        } else if ((seg.flags & kSegAlternate) && spec.has_collating) {
            for (std::size_t i = 0; i < seg.length; ++i) {
                image[at + i] =
                    static_cast<char>(spec.collating[static_cast<unsigned char>(from[i])]);
            }
        } else {
            std::copy(from, from + seg.length, image + at);
        }
        at += seg.length;
    }
    // Zeroes the image from the end of the last segment up to key.length; when the segments
    // already reach that length the range is empty.
    std::fill(image + at, image + std::max<std::size_t>(at, key.length), '\0');
}
