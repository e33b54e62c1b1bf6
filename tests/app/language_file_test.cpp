// The installation's language file, data/LOCALE/LUDRAKEN.LNG, against the
// texts the program translates: every Catalan text has its record, and the
// translations still fit the places on the screen that the Catalan texts
// were laid out for.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/item_reader.h"
#include "app/language.h"
#include "app/program.h"
#include "app/session_config.h"
#include "data/form_tables.h"
#include "language_session_fixture.h"

namespace fs = std::filesystem;

namespace {

const std::string kSourceDir = LUDRAKEN_SOURCE_DIR;
const std::string kDataDir = kSourceDir + "/data/";
const char* const kLanguages[] = {"GLG", "OCI", "SPA"};

const Text kHeading = "DEP  D.EXPED.       IMPORT  ESTAT       DEP  D.EXPED.       IMPORT  ESTAT";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The records of the language file: four texts each.
std::vector<std::vector<Text>> LanguageRecords() {
    ItemReader reader(ReadFile(kDataDir + "LOCALE/LUDRAKEN.LNG"));
    std::vector<std::vector<Text>> records;
    while (!reader.AtEnd()) {
        std::vector<Text> record(4);
        for (Text& item : record) reader.ReadText(item);
        records.push_back(record);
    }
    return records;
}

// The value of a C++ string literal's body (the escapes the sources use).
Text Unescape(const std::string& body) {
    Text out;
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] != '\\' || i + 1 == body.size()) {
            out += body[i];
            continue;
        }
        const char c = body[++i];
        if (c == 'x') {
            std::size_t end = i + 1;
            while (end < body.size() && std::isxdigit(static_cast<unsigned char>(body[end]))) ++end;
            out += static_cast<char>(std::stoi(body.substr(i + 1, end - i - 1), nullptr, 16));
            i = end - 1;
        } else {
            out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
        }
    }
    return out;
}

struct TranslatedInSource {
    std::set<Text> literals;         // TranslateText("...") in the sources
    std::set<std::string> computed;  // files calling it on anything else
};

// Every call of TranslateText in src/ and tools/ (the data tool's report),
// its literal argument (adjacent literals joined) or, for a computed
// argument, the file it stands in.
TranslatedInSource ScanSources() {
    TranslatedInSource found;
    const std::regex call(R"re(TranslateText\(\s*((?:"(?:[^"\\]|\\.)*"\s*)+)?)re");
    const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
    std::vector<fs::directory_entry> files;
    for (const char* folder : {"/src", "/tools"}) {
        for (const auto& entry : fs::recursive_directory_iterator(kSourceDir + folder))
            files.push_back(entry);
    }
    for (const auto& entry : files) {
        const std::string path = entry.path().string();
        if (entry.path().extension() != ".cpp" ||
            path.find("/src/app/language.cpp") != std::string::npos)
            continue;
        const std::string code = ReadFile(path);
        for (std::sregex_iterator it(code.begin(), code.end(), call), end; it != end; ++it) {
            if (!(*it)[1].matched) {
                found.computed.insert(entry.path().filename().string());
                continue;
            }
            const std::string arguments = (*it)[1].str();
            Text text;
            for (std::sregex_iterator piece(arguments.begin(), arguments.end(), literal);
                 piece != end; ++piece)
                text += Unescape((*piece)[1].str());
            found.literals.insert(text);
        }
    }
    return found;
}

class LanguageFileTest : public LanguageSessionTest {
  protected:
    void SetUp() override {
        LanguageSessionTest::SetUp();
        RootDir = kDataDir;
        LanguageFileName = "LUDRAKEN";
    }

    // Loads the installation's form file with the texts in the language.
    void LoadForms(const char* language) {
        LanguageCode = language;
        ASSERT_TRUE(LoadFormText(ReadFile(kDataDir + "FORMS/LUDRAKEN.JPN")));
    }

    // Every label, choice list and browse title of the loaded form file.
    static std::vector<Text> FormTexts() {
        std::vector<Text> texts;
        for (int form = 1; form <= FormCount; ++form) {
            for (int field = 1; field <= FormFieldCount(form); ++field) {
                texts.push_back(FieldLabel(field, form));
                texts.push_back(FieldOptions(field, form));
            }
        }
        for (int browse = 1; browse <= BrowseCount; ++browse) texts.push_back(BrowseTitle(browse));
        return texts;
    }
};

// Where the words of each half of the column heading may stand: over the
// unit (columns c..c+2), the date (c+5..c+14), the amount (c+16..c+25,
// right-aligned) and the state (c+28..c+39), c = 0 or 40.
void ExpectHeadingColumns(const Text& heading, const std::string& language) {
    struct Span {
        std::size_t first, last;
    };
    const Span spans[] = {{0, 2}, {5, 14}, {16, 25}, {28, 39}};
    std::vector<Span> words;
    for (std::size_t i = 0; i < heading.size();) {
        if (heading[i] == ' ') {
            ++i;
            continue;
        }
        std::size_t end = heading.find(' ', i);
        if (end == Text::npos) end = heading.size();
        words.push_back({i, end - 1});
        i = end;
    }
    ASSERT_EQ(words.size(), 8u) << language << ": \"" << heading << "\"";
    for (std::size_t w = 0; w < words.size(); ++w) {
        const std::size_t offset = w < 4 ? 0 : 40;
        const Span& column = spans[w % 4];
        EXPECT_GE(words[w].first, column.first + offset) << language << " word " << w + 1;
        EXPECT_LE(words[w].last, column.last + offset) << language << " word " << w + 1;
    }
    EXPECT_LE(heading.size(), 80u) << language;
}

}  // namespace

TEST_F(LanguageFileTest, EveryRecordHasFourTextsAndAUniqueKey) {
    const auto records = LanguageRecords();
    ASSERT_FALSE(records.empty());
    std::set<Text> keys;
    for (const auto& record : records) {
        for (const Text& item : record)
            EXPECT_FALSE(item.empty()) << "record of \"" << record[0] << "\"";
        // A later record with the same key would never be read.
        EXPECT_TRUE(keys.insert(record[0]).second) << "\"" << record[0] << "\" twice";
    }
}

TEST_F(LanguageFileTest, EveryTextTheProgramTranslatesHasARecord) {
    std::set<Text> keys;
    for (const auto& record : LanguageRecords()) keys.insert(record[0]);

    const TranslatedInSource sources = ScanSources();
    // The literal texts of the program itself (receipts screen headings and
    // labels, messages) ...
    EXPECT_GE(sources.literals.size(), 5u) << "the scan found too few calls";
    for (const Text& text : sources.literals) EXPECT_TRUE(keys.count(text)) << "\"" << text << "\"";
    // ... and the texts of the form file, the only computed ones: any other
    // computed argument would be a text this check cannot see.
    EXPECT_EQ(sources.computed, std::set<std::string>{"form_tables.cpp"});
    LoadForms("CAT");
    for (const Text& text : FormTexts()) {
        if (!text.empty()) {
            EXPECT_TRUE(keys.count(text)) << "form file text \"" << text << "\"";
        }
    }
}

TEST_F(LanguageFileTest, ReceiptScreenTextsFitTheirColumns) {
    for (const char* language : kLanguages) {
        LanguageCode = language;
        ExpectHeadingColumns(TranslateText(kHeading), language);

        // The total's amount stands under the amounts of the right half
        // (column 57), so the label keeps its 16 characters.
        const Text total = TranslateText("TOTAL           ");
        EXPECT_EQ(total.size(), 16u) << language;
        EXPECT_EQ(total.back(), ' ') << language;
        // So does the label of a total cut short by a failed read.
        EXPECT_EQ(TranslateText("TOTAL INCOMPLET ").size(), 16u) << language;

        // A state runs from column c+28 to the end of its half.
        for (const char* state : {"PENDENT", "TORNAT"}) {
            const Text translated = TranslateText(state);
            EXPECT_LE(translated.size(), 12u) << language << " " << state;
        }

        // The page label is an edit mask written at column 67: its word must
        // hold no mask character and the whole must end in column 80.
        const Text mask = TranslateText("PANTALLA ZZZ9");
        EXPECT_LE(mask.size(), 14u) << language;
        ASSERT_GE(mask.size(), 5u) << language;
        EXPECT_EQ(mask.substr(mask.size() - 5), " ZZZ9") << language;
        EXPECT_EQ(mask.substr(0, mask.size() - 5).find_first_of("9Zz*.,-+"), Text::npos)
            << language;
    }
    ExpectHeadingColumns(kHeading, "CAT");
}

TEST_F(LanguageFileTest, TranslatedFormTextsFitTheForm) {
    // A choice list is translated as one text; its codes must come through.
    const std::regex code_pattern(R"(\|([^,|]*),)");
    auto codes = [&](const Text& list) {
        std::vector<std::string> found;
        for (std::sregex_iterator it(list.begin(), list.end(), code_pattern), end; it != end; ++it)
            found.push_back((*it)[1].str());
        return found;
    };
    LoadForms("CAT");
    std::vector<std::vector<std::string>> catalan_codes;
    for (int form = 1; form <= FormCount; ++form)
        for (int field = 1; field <= FormFieldCount(form); ++field)
            catalan_codes.push_back(codes(FieldOptions(field, form)));

    for (const char* language : kLanguages) {
        LoadForms(language);
        // The enquiry form shares rows 1 and 2 with the receipts screen, which
        // writes the estate name from column 37 of row 2.
        for (int field = 1; field <= FormFieldCount(1); ++field) {
            const int last_column = FieldSpec(field, 1, 1) +
                                    static_cast<int>(FieldLabel(field, 1).size()) +
                                    FieldSpec(field, 2, 1) - 1;
            EXPECT_LT(last_column, 37) << language << " field " << field;
        }
        for (int browse = 1; browse <= BrowseCount; ++browse) {
            const Text title = BrowseTitle(browse);
            const int width = BrowseSpec(5, browse) - BrowseSpec(3, browse) - 1;
            EXPECT_LE(static_cast<int>(title.size()), width) << language << " browse " << browse;
            // Lines are "code, two blanks, name": the title's name starts
            // over the names.
            EXPECT_EQ(title.substr(3, 2), "__") << language << " browse " << browse;
        }
        std::size_t index = 0;
        for (int form = 1; form <= FormCount; ++form)
            for (int field = 1; field <= FormFieldCount(form); ++field)
                EXPECT_EQ(codes(FieldOptions(field, form)), catalan_codes[index++])
                    << language << " form " << form << " field " << field;
    }
}
