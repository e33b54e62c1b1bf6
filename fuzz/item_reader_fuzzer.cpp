// Property: the item reader takes any bytes apart without a crash or a hang
// (every read moves on, so the reads end within the input's length; a read
// finds no item only where blanks alone are left); text items never hold a
// line end; the items read, written back as an item file
// (quoted where the format needs it), read back the same (round trip). The
// form loader keeps its tables consistent on any file (each field value
// exactly as long as its field, counts within bounds). A language file
// written from the texts read translates each Catalan text to the Spanish
// one of the first record that has it.
//
// Input: one byte whose bits say, item by item, whether a text (0) or a
// number (1) is read; then the file's bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "app/item_reader.h"
#include "app/language.h"
#include "app/program.h"
#include "app/session_config.h"
#include "data/form_tables.h"
#include "fuzz_support.h"

namespace {

struct Item {
    bool number = false;
    std::string text;
    std::int16_t value = 0;

    bool operator==(const Item& other) const {
        return number == other.number && text == other.text && value == other.value;
    }
};

std::vector<Item> ReadItems(const std::string& content, std::uint8_t pattern) {
    ItemReader reader(content);
    std::vector<Item> items;
    for (std::size_t n = 0; !reader.AtEnd(); ++n) {
        FUZZ_CHECK(n <= content.size(), "a read that does not move on");
        Item item;
        item.number = ((pattern >> (n % 8)) & 1) != 0;
        // Blanks alone at the very end are no item: the read says so and
        // reaches the end.
        const std::string rest_of_line = reader.PeekLine();
        if (!(item.number ? reader.ReadNumber(item.value) : reader.ReadText(item.text))) {
            FUZZ_CHECK(reader.AtEnd() &&
                           rest_of_line.find_first_not_of(" \t") == std::string::npos &&
                           content.ends_with(rest_of_line),
                       "a read before the end gives no item");
            break;
        }
        FUZZ_CHECK(item.text.find_first_of("\r\n") == std::string::npos,
                   "a text item holds a line end");
        items.push_back(item);
    }
    std::string after;
    FUZZ_CHECK(!reader.ReadText(after) && after.empty(), "a read after the end");
    return items;
}

// One item followed by its comma: quoted when it holds a comma or a tab or
// starts with a blank, which an unquoted item cannot.
std::string WrittenItem(const Item& item) {
    if (item.number) return std::to_string(item.value) + ",";
    const bool quote = item.text.find_first_of(",\t") != std::string::npos ||
                       (!item.text.empty() && item.text[0] == ' ');
    if (!quote) return item.text + ",";
    FUZZ_CHECK(item.text.find('"') == std::string::npos, "an item no file can hold was read");
    return "\"" + item.text + "\",";
}

void CheckFormTables() {
    FUZZ_CHECK(FormCount >= 0 && MaxFields >= 0 && BrowseCount >= 0, "negative counts");
    for (int form = 0; form <= FormCount + 1 && form <= 64; ++form) {
        const std::int16_t fields = FormFieldCount(form);
        FUZZ_CHECK(fields >= 0 && fields <= MaxFields, "field count out of bounds");
        for (int field = 0; field <= fields + 1 && field <= 64; ++field) {
            const std::int16_t length = FieldSpec(field, 2, form);
            const std::size_t expected =
                field >= 1 && field <= fields && length > 0 ? static_cast<std::size_t>(length) : 0;
            FUZZ_CHECK(FieldValue(field, form).size() == expected || field > fields,
                       "a field value not of its field's length");
        }
    }
    FUZZ_CHECK(FormKeys(-1).empty() && FormFieldCount(FormCount + 1) == 0 &&
                   FieldSpec(1, 8, 1) == 0 && BrowseSpec(0, BrowseCount + 1) == 0 &&
                   PageStartKeys(23).empty() && PageStartKeys(1).size() == 9,
               "a read outside the tables");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputReader input(data, size);
    const std::uint8_t pattern = input.Byte();
    const std::string content = input.Rest();

    const std::vector<Item> items = ReadItems(content, pattern);
    std::string written;
    for (const Item& item : items) written += WrittenItem(item);
    FUZZ_CHECK(ReadItems(written, pattern) == items, "items written do not read back: " + written);

    ProgramName = "LUDRAKEN";
    LanguageCode = "CAT";
    LoadFormText(content);
    CheckFormTables();

    // Records of four texts (Catalan, Galician, Occitan, Spanish), written
    // on one line: a comma after an item followed by a line end would add an
    // empty item. The file's last item ends at the end of the file, where
    // trailing blanks do not count: a quote keeps them, and where it cannot,
    // they go.
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> texts;
    for (const Item& item : items)
        if (!item.number) texts.push_back(item.text);
    for (std::size_t at = 0; at + 4 <= texts.size() && records.size() < 8; at += 4)
        records.emplace_back(texts.begin() + static_cast<long>(at),
                             texts.begin() + static_cast<long>(at) + 4);
    std::string language_file;
    for (std::size_t r = 0; r < records.size(); ++r) {
        for (std::size_t i = 0; i < 4; ++i) {
            Item item;
            item.text = records[r][i];
            if (r + 1 < records.size() || i < 3) {
                language_file += WrittenItem(item);
            } else if (item.text.find('"') == std::string::npos) {
                language_file += "\"" + item.text + "\"";
            } else {
                records[r][i].erase(records[r][i].find_last_not_of(' ') + 1);
                language_file += records[r][i];
            }
        }
    }
    RootDir = fuzz::ScratchPath();
    fuzz::WriteFile(RootDir + "LOCALE/LUDRAKEN.LNG", language_file);
    LanguageCode = "SPA";
    for (const std::vector<std::string>& record : records) {
        std::string expected;
        for (const std::vector<std::string>& first : records) {
            if (first[0] == record[0]) {
                expected = first[3];
                break;
            }
        }
        const std::string translated = TranslateText(record[0]);
        FUZZ_CHECK(translated == expected, "translation of [" + record[0] + "]: " + translated);
    }
    LanguageCode = "CAT";
    return 0;
}
