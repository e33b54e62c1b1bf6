// The receipts screen over a receipts file with damaged pages: the list
// ends where the damage stops the reads, but it is not passed off as the
// estate's whole list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/language.h"
#include "app/program.h"
#include "data/damaged_file.h"
#include "receipts_fixture.h"

using namespace enquiry_test;

namespace {

constexpr KeyCode kPgDn = keys::kPgDn;

// Enough receipts that the pages written first, which the damage spares,
// hold some screens of them.
constexpr int kReceipts = 3000;

bool ShowsTheBox(const Foot& foot, const Text& words) {
    for (const Text& row : foot.rows)
        if (row.find(words) != Text::npos) return true;
    return false;
}

class DamagedReceiptsTest : public ReceiptsTest {
  protected:
    // The estate's receipts, units 1..count in key order, amount = unit,
    // written and then damaged from the middle of the file on.
    void MakeDamagedFiles(int count) {
        MakeFile("PropietV", data_test::MakeSpec(layout::owner::kSize, {{{0, 2, 0}}}), {});
        std::vector<std::string> records;
        for (const Receipt& r : Listed(count, 1)) records.push_back(ReceiptBytes(r));
        MakeFile("CobramV", data_test::MakeSpec(rec::kSize, {{{0, 9, kSegDuplicates}}}), records);
        data_test::DamageSecondHalf(root_ / "DADES" / "CobramV.dat");
        std::int16_t status = -1;
        OpenDataFile(kOwnersFile, RootDir + "DADES\\PropietV", OwnerRecord, status);
        ASSERT_EQ(status, 0);
        OpenDataFile(kReceiptsFile, RootDir + "DADES\\CobramV", ReceiptRecord, status);
        ASSERT_EQ(status, 0);
    }

    // Every page's foot, and the feet that showed a box with the words.
    void SortFeet(const Text& words, std::vector<Foot>& pages, std::vector<Foot>& boxes) {
        for (const Foot& foot : feet) (ShowsTheBox(foot, words) ? boxes : pages).push_back(foot);
    }
};

// Where the damage stops the reads, the total is labelled incomplete and a
// box names the file and the status; the operator pages to there as before.
TEST_F(DamagedReceiptsTest, AFailedReadEndsTheListWithABoxAndAnIncompleteTotal) {
    MakeDamagedFiles(kReceipts);
    Show(std::vector<std::vector<KeyCode>>(200, {kPgDn, keys::kEsc}));
    std::vector<Foot> pages, boxes;
    SortFeet("ERROR EN LLEGIR EL FITXER " + RootDir + "DADES\\CobramV (", pages, boxes);
    ASSERT_GE(pages.size(), 2u);
    const Foot& last = pages.back();
    EXPECT_EQ(last.offered, std::vector<KeyCode>({keys::kEsc, keys::kPgUp}));

    // The total line: the incomplete label before the amount of every
    // receipt shown, each amount being its unit.
    int on_last = 0;
    for (int row = 5; row <= 24; ++row)
        for (int column : {1, 41})
            if (last.At(row, column + 28, 7) == "PENDENT") ++on_last;
    const int shown = 38 * static_cast<int>(pages.size() - 1) + on_last;
    ASSERT_GT(shown, 0);
    ASSERT_LT(shown, kReceipts) << "the damage did not stop the list";
    const std::int64_t sum = static_cast<std::int64_t>(shown) * (shown + 1) / 2;
    const Text amount = FormatAmount("ZZ,ZZZ,ZZ9", static_cast<double>(sum));
    EXPECT_TRUE(ShowsTheBox(last, "TOTAL INCOMPLET " + amount))
        << "no incomplete total of " << amount;

    // One box, on the page where the list stopped, before its keys.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(ShowsTheBox(boxes[0], "NO \x90S COMPLETA."));
    EXPECT_TRUE(ShowsTheBox(boxes[0], "TOTAL INCOMPLET "));
}

// The message and the label speak the session's language.
TEST_F(DamagedReceiptsTest, TheBoxSpeaksTheSessionLanguage) {
    ProgramName = "LUDRAKEN";
    LanguageFileName.clear();
    LanguageCode = "SPA";
    std::ifstream shipped(LUDRAKEN_SOURCE_DIR "/data/LOCALE/LUDRAKEN.LNG", std::ios::binary);
    WriteFile("LOCALE/LUDRAKEN.LNG", std::string(std::istreambuf_iterator<char>(shipped), {}));
    MakeDamagedFiles(kReceipts);
    Show(std::vector<std::vector<KeyCode>>(200, {kPgDn, keys::kEsc}));
    std::vector<Foot> pages, boxes;
    SortFeet("ERROR AL LEER EL FICHERO ", pages, boxes);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(ShowsTheBox(boxes[0], "NO EST\xB5 COMPLETA."));
    ASSERT_FALSE(pages.empty());
    EXPECT_TRUE(ShowsTheBox(pages.back(), "TOTAL INCOMPLETO"));
}

}  // namespace
