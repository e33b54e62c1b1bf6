// The receipts enquiry end to end on the demo installation, compared as
// whole 80 x 25 screens with the golden screens under tests/e2e/golden: an
// estate without listed receipts, exactly one page, one receipt over a page,
// many pages, receipts in other states between listed ones, the owner's
// name; and the whole road from the form through two enquiries to the end.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "e2e/golden_screen.h"

namespace {

constexpr const char* kWorkDate = "20240215";

class EnquiryEndToEnd : public DemoTest {
  protected:
    void SetUp() override {
        DemoTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(StartProgram("CAT", kWorkDate));
        ASSERT_FALSE(WaitForScreen(tmux_, "Codi de finca:").empty()) << tmux_.Capture();
    }

    std::string WaitUntil(const std::function<bool(const std::string&)>& condition) {
        return WaitUntilScreen(tmux_, condition);
    }

    // Types the code over the field and confirms it; the receipts screen once
    // its first page stands (row 5 holds a receipt or the total on every
    // page, and is blank on the form).
    std::string Enquire(const std::string& code) {
        tmux_.SendKeys("C-y");
        tmux_.SendText(code);
        tmux_.SendKeys("Enter");
        return WaitUntil([](const std::string& s) { return !ScreenRow(s, 5).empty(); });
    }

    // Sends a paging key and waits for the page label to read page.
    std::string Page(const std::string& key, int page) {
        char label[32];
        std::snprintf(label, sizeof label, "PANTALLA %4d", page);
        tmux_.SendKeys(key);
        return WaitUntil([&](const std::string& s) {
            return ScreenRow(s, 1).find(label) != std::string::npos && !ScreenRow(s, 5).empty();
        });
    }

    // A key the page does not offer: after a while the screen is unchanged.
    void ExpectIgnored(const std::string& key, const std::string& screen) {
        tmux_.SendKeys(key);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(ScreenDiff(screen, SettledCapture(tmux_)), "") << key << " changed the screen";
    }

    // Esc on the list: back on the form, the list area cleared.
    std::string BackToForm() {
        tmux_.SendKeys("Escape");
        return WaitUntil([](const std::string& s) { return ScreenRow(s, 5).empty(); });
    }

    // Esc on the list, then Esc on the form ends the program.
    void EndProgram() {
        BackToForm();
        tmux_.SendKeys("Escape");
        EXPECT_TRUE(tmux_.WaitFor("TERMINAL-MODES-")) << tmux_.Capture();
    }
};

TEST_F(EnquiryEndToEnd, EstateWithoutListedReceiptsShowsTheZeroTotalAndOffersOnlyEsc) {
    const std::string screen = Enquire("4");
    EXPECT_TRUE(MatchesGolden("estate4_none_listed", screen));
    ExpectIgnored("PageDown", screen);
    ExpectIgnored("PageUp", screen);
    EndProgram();
}

TEST_F(EnquiryEndToEnd, ExactlyOneFullPageEndsWithTheTotalOnTheLastRow) {
    // 38 listed receipts followed only by receipts in other states: the full
    // page is the last one, so the total stands at row 24, column 41.
    const std::string screen = Enquire("1");
    EXPECT_TRUE(MatchesGolden("estate1_38_listed", screen));
    EXPECT_EQ(ScreenRow(screen, 24).find("TOTAL"), 40u) << screen;
    ExpectIgnored("PageDown", screen);
    EndProgram();
}

TEST_F(EnquiryEndToEnd, ThirtyNinthReceiptStandsAloneOnPageTwoBesideTheTotal) {
    const std::string first = Enquire("2");
    EXPECT_TRUE(MatchesGolden("estate2_39_listed_page1", first));
    EXPECT_EQ(first.find("TOTAL"), std::string::npos) << first;

    const std::string second = Page("PageDown", 2);
    EXPECT_TRUE(MatchesGolden("estate2_39_listed_page2", second));
    ExpectIgnored("PageDown", second);

    // Back and forth: the same pages again, and the total counts every
    // receipt once however the operator paged.
    EXPECT_EQ(ScreenDiff(first, Page("PageUp", 1)), "");
    EXPECT_EQ(ScreenDiff(second, Page("PageDown", 2)), "");
    EndProgram();
}

TEST_F(EnquiryEndToEnd, ManyPagesRunPastTheRecordedPageStartsToTheLastPage) {
    // 900 listed receipts: 23 full pages and 26 receipts on page 24, beyond
    // the 22 page starts the form tables keep.
    EXPECT_TRUE(MatchesGolden("estate3_many_page1", Enquire("3")));
    std::string page23;
    for (int page = 2; page <= 23; ++page) {
        page23 = Page("PageDown", page);
        ASSERT_FALSE(page23.empty()) << "page " << page << " never came\n" << tmux_.Capture();
        EXPECT_EQ(page23.find("TOTAL"), std::string::npos) << "page " << page << "\n" << page23;
    }
    const std::string last = Page("PageDown", 24);
    EXPECT_TRUE(MatchesGolden("estate3_many_page24", last));
    ExpectIgnored("PageDown", last);
    EXPECT_EQ(ScreenDiff(page23, Page("PageUp", 23)), "");
    EndProgram();
}

TEST_F(EnquiryEndToEnd, ReceiptsInOtherStatesBetweenListedOnesLeaveNoGaps) {
    EXPECT_TRUE(MatchesGolden("estate5_other_states_between", Enquire("5")));
    EndProgram();
}

TEST_F(EnquiryEndToEnd, EstateThatAsksForItShowsItsOwnersName) {
    EXPECT_TRUE(MatchesGolden("estate6_owner_name", Enquire("6")));
    EndProgram();
}

TEST_F(EnquiryEndToEnd, TwoEnquiriesThenEscOnTheFormEndsWithTheTerminalRestored) {
    EXPECT_TRUE(MatchesGolden("estate2_39_listed_page1", Enquire("2")));

    // Esc on the list: the form again with the code still in its field, over
    // the label, name and headings the list leaves on rows 1 to 4.
    const std::string form = BackToForm();
    EXPECT_TRUE(MatchesGolden("form_after_estate2", form));
    EXPECT_EQ(tmux_.Cursor().row, 2);
    EXPECT_TRUE(tmux_.Cursor().visible);

    // A second enquiry on the same run.
    EXPECT_TRUE(MatchesGolden("estate1_38_listed", Enquire("1")));

    EndProgram();
    EXPECT_NE(tmux_.Capture().find(kModesSame), std::string::npos) << tmux_.Capture();
    const TmuxCursor cursor = tmux_.Cursor();
    EXPECT_FALSE(cursor.alternate_screen);
    EXPECT_TRUE(cursor.visible);
    EXPECT_EQ(tmux_.Capture().find("Codi de finca"), std::string::npos) << tmux_.Capture();
}

}  // namespace
