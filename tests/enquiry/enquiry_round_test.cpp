// One round of the program's main loop: the estate typed on the form, its
// receipts shown in the alternate currency, Esc back to the form with its
// value kept, Esc on the form to leave.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "app/program.h"
#include "data/form_tables.h"
#include "main/main_loop.h"
#include "receipts_fixture.h"

using namespace enquiry_test;

namespace {

Text FormFile() {
    std::ifstream in(LUDRAKEN_SOURCE_DIR "/data/FORMS/LUDRAKEN.JPN", std::ios::binary);
    return Text(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Text currency_on_screen;

TEST_F(ReceiptsTest, RoundFromTheFormAndBack) {
    ASSERT_TRUE(LoadFormText(FormFile()));
    MakeFiles(Listed(3, 123456));
    std::string estate(layout::estate::kSize, ' ');
    estate.replace(layout::estate::kCode, 2, Code4(2));
    estate.replace(layout::estate::kName, 13, "CASA DE PROVA");
    MakeFile("FinquesV", data_test::MakeSpec(layout::estate::kSize, {{{0, 2, 0}}}), {estate});
    std::int16_t status = -1;
    OpenDataFile(kEstatesFile, RootDir + "DADES\\FinquesV", EstateRecord, status);
    ASSERT_EQ(status, 0);
    SelectCurrency("x,P");
    std::memset(EstateRecord, ' ', sizeof EstateRecord);

    test_support::OnKeyWait([] {
        currency_on_screen = CurrencyCurrent;
        feet.push_back({});
        for (std::int16_t row = 1; row <= 25; ++row) feet.back().rows.push_back(ScreenRowText(row));
        QueueKeys({keys::kEsc, keys::kEsc});  // leave the list, then the form
    });
    QueueText("2");
    QueueKeys({keys::kEnter});
    RunMainLoop();

    ASSERT_EQ(feet.size(), 1u);
    EXPECT_EQ(currency_on_screen, "P");
    EXPECT_EQ(CurrencyCurrent, "E");
    EXPECT_EQ(feet[0].At(2, 37, 15), " CASA DE PROVA ");
    EXPECT_EQ(feet[0].At(5, 17, 10), "   205.414");
    EXPECT_EQ(feet[0].At(6, 41, 26), "TOTAL           " + Text(" 1.232.481"));
    EXPECT_EQ(LastKey, keys::kEsc);
    EXPECT_EQ(FieldValue(1, 1).substr(0, 1), "2");  // the form ran again with its value
    EXPECT_EQ(PendingInputCount(), 0u);
}

// A second enquiry on an estate without listed receipts shows its own page
// number, not the one the first enquiry left on row 1.
TEST_F(ReceiptsTest, SecondRoundOnAnEmptyEstate) {
    ASSERT_TRUE(LoadFormText(FormFile()));
    MakeFiles(With(Listed(39), {{4, 1, "20240101", 0, 100, 'X'}}));
    std::vector<std::string> estates;
    for (int code : {2, 4}) {
        std::string estate(layout::estate::kSize, ' ');
        estate.replace(layout::estate::kCode, 2, Code4(code));
        estates.push_back(estate);
    }
    MakeFile("FinquesV", data_test::MakeSpec(layout::estate::kSize, {{{0, 2, 0}}}), estates);
    std::int16_t status = -1;
    OpenDataFile(kEstatesFile, RootDir + "DADES\\FinquesV", EstateRecord, status);
    ASSERT_EQ(status, 0);

    test_support::OnKeyWait([] {
        feet.push_back({});
        for (std::int16_t row = 1; row <= 25; ++row) feet.back().rows.push_back(ScreenRowText(row));
        switch (feet.size()) {
            case 1:
                QueueKeys({keys::kPgDn});
                break;
            case 2:
                QueueKeys({keys::kEsc});
                QueueText("4");
                QueueKeys({keys::kEnter});
                break;
            default:
                QueueKeys({keys::kEsc, keys::kEsc});
                break;
        }
    });
    QueueText("2");
    QueueKeys({keys::kEnter});
    RunMainLoop();

    ASSERT_EQ(feet.size(), 3u);
    EXPECT_EQ(feet[1].At(1, 67, 13), "PANTALLA    2");
    EXPECT_EQ(feet[2].At(1, 67, 13), "PANTALLA    1");
    EXPECT_EQ(feet[2].At(5, 1, 80), Padded(Text(40, ' ') + "TOTAL                 0'00"));
}

}  // namespace
