// The form check of form 1 against a small estates file: the typed code,
// packed behind a "0", must name an estate, or the operator stays in the form.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "app/packed_digits.h"
#include "data/data_fixture.h"
#include "data/form_tables.h"
#include "data/record_layouts.h"
#include "forms/form_driver.h"

namespace {

// Reads the whole shipped form file as raw bytes, so LoadFormText gets its line ends unchanged.
Text ShippedFormFile() {
    std::ifstream in(LUDRAKEN_SOURCE_DIR "/data/FORMS/LUDRAKEN.JPN", std::ios::binary);
    return Text(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A blank estates record: the four-digit code is packed into the two bytes at kCode, and the name
// is copied in at kName.
Text Estate(const char* code4, const char* name) {
    Text record(layout::estate::kSize, ' ');
    record.replace(layout::estate::kCode, 2, PackDigits(code4));
    record.replace(layout::estate::kName, std::strlen(name), name);
    return record;
}

// Each test starts with the shipped forms loaded and FinquesV opened as kEstatesFile with estates
// 0007 and 0120. EstateRecord is then blanked, so a still-blank name means no record was read.
class CheckFormTest : public data_test::DataTest {
  protected:
    void SetUp() override {
        DataTest::SetUp();
        ASSERT_TRUE(LoadFormText(ShippedFormFile()));
        MakeFile("FinquesV", data_test::MakeSpec(layout::estate::kSize, {{{0, 2, 0}}}),
                 {Estate("0007", "CASA SET"), Estate("0120", "CASA CENT VINT")});
        std::int16_t status = -1;
        OpenDataFile(kEstatesFile, RootDir + "DADES\\FinquesV", EstateRecord, status);
        ASSERT_EQ(status, 0);
        std::memset(EstateRecord, ' ', sizeof EstateRecord);
    }
    // Only the first eight bytes of the name are read, so "CASA CENT VINT" comes back as "CASA
    // CEN".
    Text EstateName() const { return Text(EstateRecord + layout::estate::kName, 8); }
};

TEST_F(CheckFormTest, AnExistingCodeLetsTheFormEndWithTheEstateRead) {
    struct Case {
        const char* typed;
        const char* name;
    } const cases[] = {
        {"7  ", "CASA SET"},
        {"007", "CASA SET"},
        {"120", "CASA CEN"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(SetFieldValue(1, c.typed, 1, 13), 0) << c.typed;
        const int beeps = BeepCount();
        // Enter (13) on form 1 runs the check: both "7  " and "007" find estate 0007, which is
        // read into EstateRecord without a beep.
        EXPECT_EQ(CheckForm(1, 13), 0) << c.typed;
        EXPECT_EQ(EstateName(), c.name) << c.typed;
        EXPECT_EQ(BeepCount(), beeps) << c.typed;
    }
}

TEST_F(CheckFormTest, AMissingCodeBeepsAndKeepsTheOperatorInTheForm) {
    for (const char* typed : {"8  ", "999", "   "}) {
        ASSERT_EQ(SetFieldValue(1, typed, 1, 13), 0) << typed;
        const int beeps = BeepCount();
        // A code with no estate, blank included, returns -1 and beeps exactly once.
        EXPECT_EQ(CheckForm(1, 13), -1) << typed;
        EXPECT_EQ(BeepCount(), beeps + 1) << typed;
    }
}

TEST_F(CheckFormTest, EscAndOtherFormsAreNotChecked) {
    ASSERT_EQ(SetFieldValue(1, "999", 1, 13), 0);
    const int beeps = BeepCount();
    // Neither 27 (Esc) nor form 2 triggers the lookup, so the missing code 999 still passes.
    EXPECT_EQ(CheckForm(1, 27), 0);
    EXPECT_EQ(CheckForm(2, 13), 0);
    EXPECT_EQ(BeepCount(), beeps);
    EXPECT_EQ(EstateName(), "        ");  // nothing was read
}

}  // namespace
