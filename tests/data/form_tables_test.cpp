/*
 * Tests how form-file text is loaded into the form, field, browse and page-start tables and read
 * back through their accessors. LoadFormText parses the counts line, then each form record
 * followed by its field records, then the browse count and browse records. Its result is false
 * when no form is found. LoadFormFile finds the file under RootDir by the program's name and
 * translates texts through the language file. DumpTables serialises every entry, in range and out,
 * so two loads can be compared whole. Each test reloads from scratch, and TearDown loads empty
 * text so the tables stay empty between tests.
 */
#include "data/form_tables.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <string>

#include "app/host_files.h"
#include "app/language.h"
#include "app/language_session_fixture.h"
#include "app/program.h"
#include "app/safe_files.h"
#include "app/session_config.h"
#include "support/scratch_dir.h"

using test_support::ScratchDir;

namespace {

// Every table entry a form file can fill, as one text, so two loads can be
// compared whole. Indices run past the counts to show what the accessors
// give outside the tables.
std::string DumpTables() {
    // The counts come first, so a load that reads different counts shows up even if the table
    // entries happen to match.
    std::string out = "counts " + std::to_string(FormCount) + " " + std::to_string(MaxFields) +
                      " " + std::to_string(BrowseCount) + "\n";
    // Form 0 and forms 3 and 4 lie outside kPlainFile's two forms; their accessor results are part
    // of the dump, so both loads must agree there too.
    for (int form = 0; form <= 4; ++form) {
        out += "form " + std::to_string(form) + " [" + FormKeys(form) + "] " +
               std::to_string(FormFieldCount(form)) + " " + std::to_string(FormLink(form));
        // Entries 1 to 4 hold the window items; entries 0 and 5 show what is given just outside
        // them.
        for (int entry = 0; entry <= 5; ++entry)
            out += " " + std::to_string(FormWindow(entry, form));
        out += "\n";
        // Field 0 and fields past a form's count are dumped as well, with entries -1 and 8 on
        // either side of the eight stored numbers.
        for (int field = 0; field <= 4; ++field) {
            out += "  field " + std::to_string(field);
            for (int entry = -1; entry <= 8; ++entry)
                out += " " + std::to_string(FieldSpec(field, entry, form));
            // Brackets keep leading and trailing blanks visible; they matter for labels such as
            // "Nom " and for blank-filled values.
            out += " [" + FieldLabel(field, form) + "] [" + FieldOptions(field, form) + "] [" +
                   FieldValue(field, form) + "]\n";
        }
    }
    // Browses 0 and 3 fall outside kPlainFile's two browses.
    for (int browse = 0; browse <= 3; ++browse) {
        out += "browse " + std::to_string(browse);
        for (int entry = -1; entry <= 8; ++entry)
            out += " " + std::to_string(BrowseSpec(entry, browse));
        out += " [" + BrowseTitle(browse) + "]\n";
    }
    return out;
}

// Two forms (the second linked from the first, in a window) and two
// browses, written plainly.
const char kPlainFile[] =
    "2,3\r\n"
    "\"d,1b,4800,5000\",2,2,0,0,0,0\r\n"
    "3,5,\"Finca: \",3,0,30,0,1,1,\"\"\r\n"
    "5,5,Estat:,1,0,10,8,0,0,\"|P,PENDENT|D,TORNAT\"\r\n"
    "1b,1,0,5,10,12,60\r\n"
    "2,3,Nom ,20,10,0,5,0,0,\r\n"
    "2\r\n"
    "506,0,4,20,20,60,0,\"FINQUES\",2\r\n"
    "506 1 4 20 20 60 0,FINQUES PER NOM,0\r\n";

// The same file with comment lines before the counts, between the form
// records and before each browse record; one comment is indented.
const char kCommentedFile[] =
    "' The forms of the program\r\n"
    "'\r\n"
    "2,3\r\n"
    "' form 1: the enquiry\r\n"
    "\"d,1b,4800,5000\",2,2,0,0,0,0\r\n"
    "3,5,\"Finca: \",3,0,30,0,1,1,\"\"\r\n"
    "5,5,Estat:,1,0,10,8,0,0,\"|P,PENDENT|D,TORNAT\"\r\n"
    "   ' form 2, linked from form 1\r\n"
    "' keys, fields, link, window\r\n"
    "1b,1,0,5,10,12,60\r\n"
    "2,3,Nom ,20,10,0,5,0,0,\r\n"
    "' browses\r\n"
    "2\r\n"
    "' browse 1\r\n"
    "506,0,4,20,20,60,0,\"FINQUES\",2\r\n"
    "\t' browse 2\r\n"
    "506 1 4 20 20 60 0,FINQUES PER NOM,0\r\n"
    "' anything after the last record is not read\r\n"
    "9,9,9\r\n";

// The fixture points RootDir at a fresh scratch directory, so LoadFormFile looks for
// FORMS/LUDRAKEN.JPN there.
class FormTablesTest : public LanguageSessionTest {
  protected:
    void SetUp() override {
        LanguageSessionTest::SetUp();
        RootDir = dir_.Path();
        LanguageCode = "CAT";
    }
    // LoadFormText("") empties every table (see the checks from 491 on), so no test sees the
    // previous one's forms.
    void TearDown() override { LoadFormText(""); }

    ScratchDir dir_;
};

TEST_F(FormTablesTest, ReadsEveryRecordIntoItsTable) {
    ASSERT_TRUE(LoadFormText(kPlainFile));
    EXPECT_EQ(FormCount, 2);
    EXPECT_EQ(MaxFields, 3);
    EXPECT_EQ(BrowseCount, 2);

    EXPECT_EQ(FormKeys(1), "d,1b,4800,5000");
    EXPECT_EQ(FormFieldCount(1), 2);
    EXPECT_EQ(FormLink(1), 2);
    EXPECT_EQ(FormWindow(1, 1), 0);  // top row 0: full screen, no window

    // These are the field record's numbers with the label taken out: row 3, column 5, length 3,
    // then 0, 30, 0, 1, 1. The options text that ends the record is kept apart.
    const std::int16_t field1[] = {3, 5, 3, 0, 30, 0, 1, 1};
    const std::int16_t field2[] = {5, 5, 1, 0, 10, 8, 0, 0};
    for (int entry = 0; entry < 8; ++entry) {
        EXPECT_EQ(FieldSpec(1, entry, 1), field1[entry]) << entry;
        EXPECT_EQ(FieldSpec(2, entry, 1), field2[entry]) << entry;
    }
    EXPECT_EQ(FieldLabel(1, 1), "Finca: ");
    EXPECT_EQ(FieldLabel(2, 1), "Estat:");
    EXPECT_EQ(FieldOptions(1, 1), "");
    EXPECT_EQ(FieldOptions(2, 1), "|P,PENDENT|D,TORNAT");
    // A field's value starts as blanks, as many as its length: 3 for "Finca: " and 1 for "Estat:".
    EXPECT_EQ(FieldValue(1, 1), "   ");
    EXPECT_EQ(FieldValue(2, 1), " ");

    EXPECT_EQ(FormKeys(2), "1b");
    // Form 2's record "1b,1,0,5,10,12,60" gives keys 1b, one field and link 0, and its window
    // 5,10,12,60 lands in entries 1 to 4.
    EXPECT_EQ(FormWindow(1, 2), 5);
    EXPECT_EQ(FormWindow(4, 2), 60);
    EXPECT_EQ(FieldValue(1, 2), Text(20, ' '));
    EXPECT_EQ(FieldLabel(1, 2), "Nom ");  // unquoted: the blank before the comma belongs to it

    // The title sits between the seventh and eighth numbers in the file; entry 7 takes the number
    // after it.
    const std::int16_t browse1[] = {506, 0, 4, 20, 20, 60, 0, 2};
    // The second browse separates its first seven numbers with blanks rather than commas, and they
    // still fill entries 0 to 6.
    const std::int16_t browse2[] = {506, 1, 4, 20, 20, 60, 0, 0};
    for (int entry = 0; entry < 8; ++entry) {
        EXPECT_EQ(BrowseSpec(entry, 1), browse1[entry]) << entry;
        EXPECT_EQ(BrowseSpec(entry, 2), browse2[entry]) << entry;
    }
    EXPECT_EQ(BrowseTitle(1), "FINQUES");
    EXPECT_EQ(BrowseTitle(2), "FINQUES PER NOM");

    // Every page-start key, 1 to 22, reads as nine blanks after a load.
    for (int entry = 1; entry <= 22; ++entry) EXPECT_EQ(PageStartKeys(entry), Text(9, ' '));
}

TEST_F(FormTablesTest, CommentLinesBeforeRecordsChangeNothing) {
    ASSERT_TRUE(LoadFormText(kPlainFile));
    std::string plain = DumpTables();
    ASSERT_TRUE(LoadFormText(kCommentedFile));
    EXPECT_EQ(DumpTables(), plain);
}

TEST_F(FormTablesTest, AnUnquotedChoiceListShiftsTheItemsAfterIt) {
    ASSERT_TRUE(
        LoadFormText("1,2\r\n"
                     "d,2,0,0,0,0,0\r\n"
                     "1,1,A:,1,0,0,0,0,0,|P,PENDENT|D,TORNAT\r\n"
                     "2,1,B:,1,0,0,0,0,0,\r\n"
                     "0\r\n"));
    // The list is cut at its first comma; "PENDENT|D" becomes the second
    // field's row (a text where a number goes: 0) and so on.
    EXPECT_EQ(FieldOptions(1, 1), "|P");
    EXPECT_EQ(FieldSpec(2, 0, 1), 0);
    // The second field's label takes "2", the item that was meant as that field's row.
    EXPECT_EQ(FieldLabel(2, 1), "2");
}

TEST_F(FormTablesTest, ReloadingReplacesEveryTable) {
    ASSERT_TRUE(LoadFormText(kPlainFile));
    StorePageStartKey(3, "KEY");
    // This text has no browse count line at all, so BrowseCount must come out 0 rather than keep
    // the previous 2.
    ASSERT_TRUE(LoadFormText("1,1\r\nd,1,0,0,0,0,0\r\n1,1,X,2,0,0,0,0,0,\r\n"));
    EXPECT_EQ(FormCount, 1);
    EXPECT_EQ(BrowseCount, 0);
    EXPECT_EQ(FormKeys(2), "");
    EXPECT_EQ(BrowseTitle(1), "");
    EXPECT_EQ(PageStartKeys(3), Text(9, ' '));
}

TEST_F(FormTablesTest, WritesFitTheFieldAndStayInsideTheTables) {
    ASSERT_TRUE(LoadFormText(kPlainFile));
    struct Case {
        int field, form;
        Text value;
        Text expected;  // FieldValue afterwards
    } const cases[] = {
        {1, 1, "12", "12 "}, {1, 1, "12345", "123"},
        {1, 1, "", "   "},   {3, 1, "x", ""},  // beyond the form's fields
        {1, 3, "x", ""},                       // beyond the forms
        {0, 1, "x", ""},     {1, -1, "x", ""},
    };
    // Each value is padded with blanks or cut to the field's length, so with length 3 "12" becomes
    // "12 " and "12345" becomes "123". A field or form index outside the tables writes nothing and
    // then reads as "".
    for (const Case& c : cases) {
        StoreFieldValue(c.field, c.form, c.value);
        EXPECT_EQ(FieldValue(c.field, c.form), c.expected)
            << c.field << "," << c.form << " " << c.value;
    }

    // Page-start keys hold nine bytes. Two bytes are padded with seven blanks, ten are cut to
    // nine, and indices 0 and 23 lie outside 1 to 22, so they are ignored.
    StorePageStartKey(1, "\x80\x81");
    StorePageStartKey(22, "1234567890");
    StorePageStartKey(0, "x");
    StorePageStartKey(23, "x");
    EXPECT_EQ(PageStartKeys(1), Text("\x80\x81") + Text(7, ' '));
    EXPECT_EQ(PageStartKeys(22), "123456789");
    EXPECT_EQ(PageStartKeys(0), "");
    EXPECT_EQ(PageStartKeys(23), "");
}

TEST_F(FormTablesTest, FieldsBeyondMaxFieldsAreReadButNotKept) {
    // MaxFields 1, but form 1 says 3 fields: fields 2 and 3 are passed over
    // so that form 2 and the browse are still read from their own items.
    ASSERT_TRUE(
        LoadFormText("2,1\r\n"
                     "d,3,0,0,0,0,0\r\n"
                     "1,1,A:,1,0,0,0,0,0,\r\n"
                     "2,1,B:,1,0,0,0,0,0,\r\n"
                     "3,1,C:,1,0,0,0,0,0,\r\n"
                     "1b,1,0,0,0,0,0\r\n"
                     "4,1,D:,2,0,0,0,0,0,\r\n"
                     "1\r\n"
                     "506,0,1,1,10,40,0,T,0\r\n"));
    // The field count read as 3 is kept as MaxFields, 1. The skipped records B: and C: leave no
    // trace in the second slot.
    EXPECT_EQ(FormFieldCount(1), 1);
    EXPECT_EQ(FieldLabel(2, 1), "");
    EXPECT_EQ(FormKeys(2), "1b");
    EXPECT_EQ(FieldLabel(1, 2), "D:");
    EXPECT_EQ(BrowseTitle(1), "T");
}

TEST_F(FormTablesTest, DamagedFilesLoadWithoutHarm) {
    const std::string long_line(5000, 'x');
    struct Case {
        const char* what;
        std::string content;
    } const cases[] = {
        {"file ends inside a field", "1,2\r\nd,2,0,0,0,0,0\r\n1,1,A:,3"},
        {"texts where numbers go", "1,2\r\nd,two,zero,a,b,c,d\r\nrow,col,A:,len,0,0,0,0,0,\r\n"},
        {"huge counts", "32767,32767\r\nd,32767,0,0,0,0,0\r\n1,1,A:,3,0,0,0,0,0,\r\n"},
        {"counts beyond 16 bits",
         "99999,99999\r\nd,99999,0,0,0,0,0\r\n1,1,A:,99999,0,0,0,0,0,\r\n"},
        {"negative counts", "-3,-2\r\nd,-5,0,0,0,0,0\r\n-1\r\n1,1,1,1,1,1,1,x,1\r\n"},
        {"zero counts followed by records", "0,0\r\nd,1,0,0,0,0,0\r\n1,1,A:,3,0,0,0,0,0,\r\n"},
        {"field lengths of 0 and 32767",
         "1,2\r\nd,2,0,0,0,0,0\r\n1,1,A:,0,0,0,0,0,0,\r\n2,1,B:,32767,0,0,0,0,0,\r\n"},
        {"negative field length", "1,1\r\nd,1,0,0,0,0,0\r\n1,1,A:,-7,0,0,0,0,0,\r\n"},
        {"unterminated quotes", "1,2\r\n\"d,1b,0,0,0,0,0\r\n1,1,\"A:,3,0,0,0,0,0,\"|P,X\r\n"},
        {"a line of thousands of characters",
         "1,1\r\nd,1,0,0,0,0,0\r\n1,1," + long_line + ",3,0,0,0,0,0,\r\n"},
        {"line feeds only", "1,1\nd,1,0,0,0,0,0\n1,1,A:,3,0,0,0,0,0,\n1\n506,0,1,1,9,9,0,T,0\n"},
        {"windows off the screen", "1,1\r\nd,1,0,-5,200,999,-1\r\n1,1,A:,3,0,0,0,0,0,\r\n"},
        {"huge browse count",
         "1,1\r\nd,1,0,0,0,0,0\r\n1,1,A:,3,0,0,0,0,0,\r\n32767\r\n506,0,1,1,9,9,0,T,0\r\n"},
    };
    // LoadFormText's result is not checked here; only the consistency of whatever it leaves behind
    // is.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadFormText(c.content);
        std::string dump = DumpTables();  // reads every entry, in range and out
        for (int form = 1; form <= 3; ++form)
            for (int field = 1; field <= 3; ++field) {
                // Entry 2 is the field length, so each stored value must be exactly that long, or
                // empty when the length is 0 or negative.
                std::int16_t length = FieldSpec(field, 2, form);
                EXPECT_EQ(FieldValue(field, form).size(),
                          static_cast<std::size_t>(length > 0 ? length : 0));
                // As booleans, true <= false fails, so a nonzero row is allowed only for fields
                // within the form's count.
                EXPECT_LE(FieldSpec(field, 0, form) != 0, field <= FormFieldCount(form));
            }
        EXPECT_GE(FormCount, 0);
        EXPECT_GE(MaxFields, 0);
        EXPECT_GE(BrowseCount, 0);
        // Whatever count a form record claims, the kept field count never exceeds MaxFields.
        EXPECT_LE(FormFieldCount(1), MaxFields);
    }
}

TEST_F(FormTablesTest, AFileWithoutFormsLeavesEmptyTables) {
    const char* const contents[] = {"", "' only a comment\r\n", "0,0\r\n0\r\n", "\r\n"};
    for (const char* content : contents) {
        // Loading kPlainFile first means each empty result shows the old tables were cleared, not
        // just never filled.
        ASSERT_TRUE(LoadFormText(kPlainFile));
        EXPECT_FALSE(LoadFormText(content)) << content;
        EXPECT_EQ(FormCount, 0);
        EXPECT_EQ(FormKeys(1), "");
        EXPECT_EQ(BrowseSpec(0, 1), 0);
    }
}

TEST_F(FormTablesTest, TranslatesLabelsChoicesAndTitlesButNotKeys) {
    // Each language line holds the text as the form file has it, followed by its translations.
    // With SPA, the test expects the fourth item, e.g. "Inmueble: " for "Finca: ".
    dir_.Write("locale/LUDRAKEN.LNG",
               "\"Finca: \",\"Finca: \",\"Finca: \",\"Inmueble: \"\r\n"
               "\"|P,PENDENT|D,TORNAT\",x,x,\"|P,PENDIENTE|D,DEVUELTO\"\r\n"
               "FINQUES,FINCAS,FINQUES,FINCAS\r\n"
               "\"d,1b,4800,5000\",x,x,TECLES\r\n");
    dir_.Write("FORMS/LUDRAKEN.JPN", kPlainFile);
    LanguageCode = "SPA";
    LoadFormFile();
    EXPECT_EQ(FieldLabel(1, 1), "Inmueble: ");
    EXPECT_EQ(FieldOptions(2, 1), "|P,PENDIENTE|D,DEVUELTO");
    EXPECT_EQ(BrowseTitle(1), "FINCAS");
    // The keys line has a translation in the language file, yet form keys are never replaced.
    EXPECT_EQ(FormKeys(1), "d,1b,4800,5000");
    EXPECT_EQ(FieldLabel(1, 2), "Nom ");  // no translation: kept
}

TEST_F(FormTablesTest, LoadsTheFileNamedAfterTheProgram) {
    // The file is written in lower case here and still found.
    dir_.Write("forms/ludraken.jpn", kPlainFile);
    LoadFormFile();
    EXPECT_EQ(FormCount, 2);
    EXPECT_EQ(BrowseTitle(2), "FINQUES PER NOM");
}

using FormTablesDeathTest = FormTablesTest;

TEST_F(FormTablesDeathTest, AMissingOrEmptyFileEndsTheProgramNamingIt) {
    // With the threadsafe style the death test re-runs the test binary up to this test, so the
    // child starts from a clean process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The dot in the pattern stands for whichever separator the message uses between FORMS and the
    // file name.
    EXPECT_EXIT(LoadFormFile(), ::testing::ExitedWithCode(1), "FORMS.LUDRAKEN\\.JPN");
    dir_.Write("FORMS/LUDRAKEN.JPN", "' nothing but a comment\r\n");
    EXPECT_EXIT(LoadFormFile(), ::testing::ExitedWithCode(1), "FORMS.LUDRAKEN\\.JPN");
}

// The form file is read whole: beyond 1 MiB, or when it is no regular file
// (a link to a device without end), it is refused with a message naming it,
// never read until memory runs out.
TEST_F(FormTablesDeathTest, AFileTooLargeOrWithoutEndIsRefused) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string large = kPlainFile;
    // The file is padded with comment characters to one byte over kMaxWholeFileBytes. Padding
    // after the last record is never parsed, so only the size matters.
    large += std::string(kMaxWholeFileBytes + 1 - large.size(), '\'');
    dir_.Write("FORMS/LUDRAKEN.JPN", large);
    EXPECT_EXIT(LoadFormFile(), ::testing::ExitedWithCode(1),
                "massa gran .*: .*FORMS.LUDRAKEN\\.JPN");
    // Dropping one byte leaves exactly the limit, which is read and loads both forms.
    large.pop_back();  // exactly the limit is read
    dir_.Write("FORMS/LUDRAKEN.JPN", large);
    LoadFormFile();
    EXPECT_EQ(FormCount, 2);
    std::filesystem::remove(dir_.Path() + "FORMS/LUDRAKEN.JPN");
    // /dev/zero never reaches an end of file, so only the regular-file check stops the read.
    std::filesystem::create_symlink("/dev/zero", dir_.Path() + "FORMS/LUDRAKEN.JPN");
    EXPECT_EXIT(LoadFormFile(), ::testing::ExitedWithCode(1),
                "un fitxer normal: .*FORMS.LUDRAKEN\\.JPN");
}

}  // namespace

namespace {

// The program's own form file, as the repository ships it.
TEST_F(FormTablesTest, TheProgramsFormFileHoldsTheEnquiryFormAndTheEstateBrowses) {
    Text content;
    ASSERT_TRUE(
        ReadHostFile(std::string(LUDRAKEN_SOURCE_DIR) + "/data/FORMS/LUDRAKEN.JPN", content));
    // Every line ends in CR LF: the comment lines rely on it.
    for (std::size_t at = content.find('\n'); at != Text::npos; at = content.find('\n', at + 1))
        ASSERT_TRUE(at > 0 && content[at - 1] == '\r') << at;
    ASSERT_TRUE(LoadFormText(content));

    // Form 1 on the shipped file answers eight keys.
    EXPECT_EQ(FormKeys(1), "d,1b,4800,5000,4900,5100,4f00,3e00");
    EXPECT_EQ(FormWindow(1, 1), 0);
    EXPECT_EQ(FormLink(1), 0);
    ASSERT_GE(FormFieldCount(1), 1);
    EXPECT_EQ(FieldSpec(1, 2, 1), 3);  // estate code, three digits
    EXPECT_EQ(FieldSpec(1, 6, 1), 1);  // number check
    EXPECT_EQ(FieldSpec(1, 7, 1), 1);  // browse 1 on F4
    // The field stays on row 2 left of the receipts screen's name line.
    EXPECT_EQ(FieldSpec(1, 0, 1), 2);
    // Column plus label plus field length stays under 37, keeping the field left of the name line
    // on row 2.
    EXPECT_LT(FieldSpec(1, 1, 1) + FieldLabel(1, 1).size() + FieldSpec(1, 2, 1), 37u);

    ASSERT_EQ(BrowseCount, 2);
    const std::int16_t browse1[] = {506, 0, 4, 22, 22, 59, 0, 2};
    for (int entry = 0; entry < 8; ++entry) {
        EXPECT_EQ(BrowseSpec(entry, 1), browse1[entry]) << entry;
        // Browse 2 matches browse 1 except entry 1, which is 1, and entry 7, which is 0.
        std::int16_t expected = entry == 1 ? 1 : entry == 7 ? 0 : browse1[entry];
        EXPECT_EQ(BrowseSpec(entry, 2), expected) << entry;
    }
    // A line of code, two blanks and a 30-character name fits the window.
    EXPECT_GE(BrowseSpec(5, 1) - BrowseSpec(3, 1) - 1, 35);
}

}  // namespace
