// A form file whose enquiry form could trap the operator (nothing to edit,
// so the form returns at once and comes back for ever; or no Esc among its
// keys, so it can never be left) ends the program at start-up with a
// message naming the form file and the form.
#include "forms/form_check.h"

#include <gtest/gtest.h>

#include <string>

#include "app/language_session_fixture.h"
#include "app/session_config.h"
#include "data/form_tables.h"
#include "support/scratch_dir.h"

namespace {

constexpr const char* kNoField = "No hi ha cap camp per editar al formulari 1 del fitxer ";
constexpr const char* kNoEsc = "No es pot sortir amb Esc del formulari 1 del fitxer ";

// Form 1 with the key list and the fields given, then form 2 (fine) and no
// browse.
std::string FormFile(const std::string& keys, int field_count, const std::string& fields) {
    return "2,2\r\n" + keys + "," + std::to_string(field_count) + ",0,0,0,0,0\r\n" + fields +
           "\"d,1b\",1,0,0,0,0,0\r\n2,1,\"B: \",3,0,0,0,0,0,\"\"\r\n0\r\n";
}

const std::string kEditable = "2,1,\"A: \",3,0,0,0,1,0,\"\"\r\n";
const std::string kDisplayOnly = "2,1,\"A: \",3,0,0,4,1,0,\"\"\r\n";
const std::string kDisplayOnly12 = "2,1,\"A: \",3,0,0,12,1,0,\"\"\r\n";  // 4 + 8

class FormCheckTest : public LanguageSessionTest {
  protected:
    void SetUp() override {
        LanguageSessionTest::SetUp();
        RootDir = root_.Path();
        LanguageCode = "CAT";
    }
    test_support::ScratchDir root_;
};

TEST_F(FormCheckTest, FormOneThatCannotBeEditedOrLeftIsFound) {
    struct Case {
        const char* what;
        std::string file;
        const char* reason;  // nullptr: the form is fine
    };
    const Case cases[] = {
        {"an editable field and Esc", FormFile("\"d,1b\"", 1, kEditable), nullptr},
        {"Esc alone", FormFile("1b", 1, kEditable), nullptr},
        {"another key reported as Esc", FormFile("\"d,4400=1b\"", 1, kEditable), nullptr},
        {"a display-only field before an editable one",
         FormFile("\"d,1b\"", 2, kDisplayOnly + kEditable), nullptr},
        {"only display-only fields", FormFile("\"d,1b\"", 2, kDisplayOnly + kDisplayOnly12),
         kNoField},
        {"no field at all", FormFile("\"d,1b\"", 0, ""), kNoField},
        {"keys without Esc", FormFile("\"d,4800\"", 1, kEditable), kNoEsc},
        {"Esc reported as another key", FormFile("\"d,1b=4f00\"", 1, kEditable), kNoEsc},
        {"no keys at all", FormFile("\"\"", 1, kEditable), kNoEsc},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(LoadFormText(c.file)) << c.what;
        EXPECT_EQ(FormOneTrap(), c.reason ? Text(c.reason) + FormFilePath() : Text()) << c.what;
    }
}

TEST_F(FormCheckTest, SuchAFormFileEndsTheProgramNamingFileAndForm) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    LanguageCode = "SPA";
    root_.Write(
        "LOCALE/LUDRAKEN.LNG",
        std::string("\"") + kNoField +
            "\",\"g\",\"o\",\"No hay campo para editar en el formulario 1 del fichero \"\r\n"
            "\"" +
            kNoEsc +
            "\",\"g\",\"o\",\"No se puede salir con Esc del formulario 1 del fichero \"\r\n");
    root_.Write("FORMS/LUDRAKEN.JPN", FormFile("\"d,1b\"", 1, kDisplayOnly));
    LoadFormFile();
    EXPECT_EXIT(RefuseTrappingFormFile(), ::testing::ExitedWithCode(1),
                "No hay campo para editar en el formulario 1 del fichero .*FORMS.LUDRAKEN\\.JPN");
    root_.Write("FORMS/LUDRAKEN.JPN", FormFile("\"d,4800\"", 1, kEditable));
    LoadFormFile();
    EXPECT_EXIT(RefuseTrappingFormFile(), ::testing::ExitedWithCode(1),
                "No se puede salir con Esc del formulario 1 del fichero .*FORMS.LUDRAKEN\\.JPN");
    root_.Write("FORMS/LUDRAKEN.JPN", FormFile("\"d,1b\"", 1, kEditable));
    LoadFormFile();
    RefuseTrappingFormFile();  // returns: nothing to refuse
    EXPECT_EQ(FormCount, 2);
}

}  // namespace
