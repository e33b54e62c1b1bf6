// The pop-ups end to end on the demo installation: the estates browse on F4
// fills the field and its pick shows that estate's receipts; the calendar
// (Alt+C) and the calculator (Alt+X) type their result into the field; and
// the screen under each pop-up comes back exactly, colours included, when it
// closes. Screens are compared with the golden screens under
// tests/e2e/golden.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "e2e/golden_screen.h"

namespace {

// A Thursday: the calendar opens on the first quarter of 2024.
constexpr const char* kWorkDate = "20240215";

// The escape sequences of an attributed row without its text: rows drawn in
// the same colours give the same signature.
std::string ColourSignature(const std::string& attributed_row) {
    std::string signature;
    for (std::size_t i = 0; i < attributed_row.size(); ++i) {
        if (attributed_row[i] != '\x1b') continue;
        const std::size_t end = attributed_row.find('m', i);
        if (end == std::string::npos) break;
        signature += attributed_row.substr(i, end - i + 1);
        i = end;
    }
    return signature;
}

class PopupsEndToEnd : public DemoTest {
  protected:
    void SetUp() override {
        DemoTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(StartProgram("CAT", kWorkDate));
        ASSERT_FALSE(WaitForScreen(tmux_, "Codi de finca:").empty()) << tmux_.Capture();
    }

    // An enquiry of estate 1 and back, so that the pop-ups open over a form
    // with the list's label, name and headings around it, and a valid code
    // in the field.
    void FormAfterAnEnquiry() {
        tmux_.SendText("1");
        tmux_.SendKeys("Enter");
        ASSERT_FALSE(WaitUntilScreen(tmux_,
                                     [](const std::string& s) {
                                         return ScreenRow(s, 24).find("TOTAL") != std::string::npos;
                                     })
                         .empty())
            << tmux_.Capture();
        tmux_.SendKeys("Escape");
        ASSERT_FALSE(WaitUntilScreen(tmux_,
                                     [](const std::string& s) {
                                         return ScreenRow(s, 5).empty() && ScreenRow(s, 24).empty();
                                     })
                         .empty())
            << tmux_.Capture();
    }

    // Waits until the text has left the screen (a pop-up closed); the
    // settled screen with its colours.
    std::string WaitUntilGone(const std::string& text) {
        WaitUntilScreen(tmux_,
                        [&](const std::string& s) { return s.find(text) == std::string::npos; });
        return SettledCapture(tmux_, true);
    }

    // Every row but one is the same, colours included.
    static void ExpectSameBesideRow(const std::string& before, const std::string& after, int row) {
        for (int r = 1; r <= 25; ++r) {
            if (r == row) continue;
            EXPECT_EQ(ScreenRow(after, r), ScreenRow(before, r)) << "row " << r;
        }
    }

    // The field is refused (not an estate, or not a number): the form stays
    // with the field as typed, and no list appears.
    void ExpectStillOnTheForm(const std::string& field) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const std::string screen = SettledCapture(tmux_);
        EXPECT_EQ(ScreenRow(screen, 2).substr(0, 31), "             Codi de finca: " + field)
            << screen;
        EXPECT_EQ(ScreenRow(screen, 5), "") << screen;
    }

    void EndProgram() {
        tmux_.SendKeys("Escape");
        EXPECT_TRUE(tmux_.WaitFor("TERMINAL-MODES-")) << tmux_.Capture();
    }
};

TEST_F(PopupsEndToEnd, BrowsePickFillsTheFieldAndShowsThatEstatesReceipts) {
    const std::string before = SettledCapture(tmux_, true);
    tmux_.SendKeys("F4");
    const std::string browse = WaitForScreen(tmux_, "NOM DE LA FINCA");
    EXPECT_TRUE(MatchesGolden("browse_estates", browse));

    // Esc leaves without a pick: the form comes back whole, field empty.
    tmux_.SendKeys("Escape");
    EXPECT_EQ(WaitUntilGone("NOM DE LA FINCA"), before);

    // Down twice moves the highlight to the third line; Enter picks estate 3,
    // which, the form's last field filled, ends the form.
    tmux_.SendKeys("F4");
    ASSERT_FALSE(WaitForScreen(tmux_, "NOM DE LA FINCA").empty()) << tmux_.Capture();
    tmux_.SendKeys("Down");
    tmux_.SendKeys("Down");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::string highlighted = SettledCapture(tmux_, true);
    EXPECT_NE(ColourSignature(ScreenRow(highlighted, 7)),
              ColourSignature(ScreenRow(highlighted, 6)))
        << "the third line is not highlighted";
    EXPECT_EQ(ColourSignature(ScreenRow(highlighted, 6)),
              ColourSignature(ScreenRow(highlighted, 8)));
    tmux_.SendKeys("Enter");
    const std::string list =
        WaitUntilScreen(tmux_, [](const std::string& s) { return !ScreenRow(s, 5).empty(); });
    EXPECT_TRUE(MatchesGolden("estate3_picked_in_browse", list));

    tmux_.SendKeys("Escape");
    WaitUntilScreen(tmux_, [](const std::string& s) { return ScreenRow(s, 5).empty(); });
    EndProgram();
}

TEST_F(PopupsEndToEnd, CalendarTypesTheChosenDateAndGivesTheScreenBack) {
    FormAfterAnEnquiry();
    const std::string before = SettledCapture(tmux_, true);

    tmux_.SendKeys("M-c");
    EXPECT_TRUE(MatchesGolden("calendar_first_quarter_2024", WaitForScreen(tmux_, "MAR\u00C7")));
    tmux_.SendKeys("Escape");
    EXPECT_EQ(WaitUntilGone("MAR\u00C7"), before);
    EXPECT_TRUE(tmux_.Cursor().visible);

    // From 15 February: Right to the 16th, Down to the 23rd, F accepts. The
    // date "23/2/2024" goes into the field of three characters as typed, over
    // the code that was there; the form goes on.
    tmux_.SendKeys("M-c");
    ASSERT_FALSE(WaitForScreen(tmux_, "MAR\u00C7").empty()) << tmux_.Capture();
    tmux_.SendKeys("Right");
    tmux_.SendKeys("Down");
    tmux_.SendKeys("F");
    const std::string after = WaitUntilGone("MAR\u00C7");
    ExpectSameBesideRow(before, after, 2);
    ExpectStillOnTheForm("23/");
    EXPECT_EQ(tmux_.Cursor().column, 32);

    // Not a number: Enter is refused and the form stays.
    tmux_.SendKeys("Enter");
    ExpectStillOnTheForm("23/");
    tmux_.SendKeys("C-y");
    EndProgram();
}

TEST_F(PopupsEndToEnd, CalculatorTypesTheResultInHundredthsAndGivesTheScreenBack) {
    FormAfterAnEnquiry();
    const std::string before = SettledCapture(tmux_, true);

    // The first opening on this terminal: an empty tape and 0.
    tmux_.SendKeys("M-x");
    EXPECT_TRUE(MatchesGolden("calculator_first_opening", WaitForScreen(tmux_, "\u2514")));
    tmux_.SendText("5+3=");
    EXPECT_TRUE(
        MatchesGolden("calculator_5_plus_3", WaitUntilScreen(tmux_, [](const std::string& s) {
                          return ScreenRow(s, 19).find("\u250C") != std::string::npos;
                      })));

    // F hands back 8 in hundredths: 800 goes into the field.
    tmux_.SendKeys("F");
    const std::string after = WaitUntilGone("\u2514");
    ExpectSameBesideRow(before, after, 2);
    ExpectStillOnTheForm("800");

    // No estate 800: the form stays. Esc from the calculator hands back
    // nothing and gives the screen back as it was.
    tmux_.SendKeys("Enter");
    ExpectStillOnTheForm("800");
    const std::string refused = SettledCapture(tmux_, true);
    tmux_.SendKeys("M-x");
    ASSERT_FALSE(WaitForScreen(tmux_, "\u2514").empty()) << tmux_.Capture();
    tmux_.SendKeys("Escape");
    EXPECT_EQ(WaitUntilGone("\u2514"), refused);
    ExpectStillOnTheForm("800");
    tmux_.SendKeys("C-y");
    EndProgram();
}

}  // namespace
