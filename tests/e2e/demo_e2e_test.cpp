// End to end on the demo installation: the real program runs on it in tmux,
// in Catalan and in Spanish, through the form, the receipts screen and the
// help viewer.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "app/cp850.h"
#include "support/demo_session.h"

namespace fs = std::filesystem;

namespace {

// The working date of the terminals: screens that show no date do not
// depend on it.
constexpr const char* kWorkDate = "20240215";

class DemoEndToEnd : public DemoTest {
  protected:
    // Starts the program on the demo with a terminal of its own in the
    // language (written as the demo script writes it); the pane ends with
    // the program.
    void StartProgram(const std::string& language) {
        ASSERT_TRUE(DemoTest::StartProgram(language, kWorkDate, AfterProgram::kEndWithProgram));
    }

    // Waits for the text and reports the screen when it does not come.
    void ExpectScreen(const std::string& text) {
        EXPECT_TRUE(tmux_.WaitFor(text)) << "waiting for \"" << text << "\"\n" << tmux_.Capture();
    }

    // Polls until the screen row reads exactly text (trailing blanks cut).
    bool WaitForRow(int row, const std::string& text) {
        for (int attempt = 0; attempt < 250; ++attempt) {
            if (ScreenRow(tmux_.Capture(), row) == text) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    void ExpectEndsOnEsc() {
        tmux_.SendKeys("Escape");
        EXPECT_TRUE(tmux_.WaitUntilEnded()) << tmux_.Capture();
    }

    // Line n of an installed help document as the viewer shows it: switch
    // bytes dropped, trailing blanks cut, in UTF-8.
    // The language's own document with a language code ("" for Catalan).
    static std::string HelpLine(const std::string& topic, int n, const std::string& language = "") {
        std::ifstream in(fs::path(SharedDemoRoot()) / "AJUDA" / language / (topic + ".HLP"),
                         std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        std::string line = bytes.str().substr(static_cast<std::size_t>(n - 1) * 80, 80);
        std::erase_if(line, [](char c) { return c == 30 || c == 31 || c == 16; });
        line.erase(line.find_last_not_of(' ') + 1);
        return Cp850ToUtf8(line);
    }
};

TEST_F(DemoEndToEnd, CatalanEnquiryRefusesAnUnknownCodeAndListsAKnownOne) {
    StartProgram("CAT");
    ExpectScreen("Codi de finca:");
    EXPECT_NE(ScreenRow(tmux_.Capture(), 1).find("Consulta de rebuts pendents i tornats"),
              std::string::npos)
        << tmux_.Capture();

    // The demo has estates 1 to 320: 999 beeps (tmux cannot hear it) and
    // keeps the operator in the field with the code, the list never shown.
    tmux_.SendText("999");
    tmux_.SendKeys("Enter");
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    std::string screen = tmux_.Capture();
    EXPECT_NE(ScreenRow(screen, 2).find("Codi de finca: 999"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("D.EXPED."), std::string::npos) << screen;
    EXPECT_EQ(tmux_.Cursor().row, 2);
    EXPECT_FALSE(tmux_.CommandEnded());

    // Estate 1 holds exactly one page: heading, receipts, total, page 1.
    tmux_.SendKeys("C-y");
    tmux_.SendText("1");
    tmux_.SendKeys("Enter");
    ExpectScreen("PANTALLA    1");
    screen = tmux_.Capture();
    EXPECT_EQ(ScreenRow(screen, 3),
              "DEP  D.EXPED.       IMPORT  ESTAT       DEP  D.EXPED.       IMPORT  ESTAT");
    EXPECT_NE(ScreenRow(screen, 24).find("TOTAL"), std::string::npos) << screen;
    EXPECT_TRUE(screen.find("PENDENT") != std::string::npos ||
                screen.find("TORNAT") != std::string::npos)
        << screen;

    // Esc on the list goes back to the form, Esc on the form ends.
    // (The form is drawn over rows 1 and 2, so the cleared list shows it.)
    tmux_.SendKeys("Escape");
    EXPECT_TRUE(WaitForRow(5, "")) << tmux_.Capture();
    EXPECT_NE(ScreenRow(tmux_.Capture(), 2).find("Codi de finca: 1"), std::string::npos)
        << tmux_.Capture();
    ExpectEndsOnEsc();
}

TEST_F(DemoEndToEnd, SpanishSessionShowsSpanishTexts) {
    StartProgram("SPA");
    ExpectScreen("C\u00F3digo de finca:");
    EXPECT_NE(ScreenRow(tmux_.Capture(), 1).find("Consulta de recibos pendientes y devueltos"),
              std::string::npos)
        << tmux_.Capture();

    // Estate 2 has 39 receipts: a full first page, then one with the total.
    tmux_.SendText("2");
    tmux_.SendKeys("Enter");
    ExpectScreen("PANTALLA    1");
    std::string screen = tmux_.Capture();
    EXPECT_EQ(ScreenRow(screen, 3),
              "DEP  F.EXPED.      IMPORTE  ESTADO      DEP  F.EXPED.      IMPORTE  ESTADO");
    EXPECT_TRUE(screen.find("PENDIENTE") != std::string::npos ||
                screen.find("DEVUELTO") != std::string::npos)
        << screen;
    EXPECT_EQ(screen.find("PENDENT "), std::string::npos) << screen;
    tmux_.SendKeys("PageDown");
    ExpectScreen("PANTALLA    2");
    EXPECT_NE(ScreenRow(tmux_.Capture(), 5).find("TOTAL           "), std::string::npos)
        << tmux_.Capture();

    tmux_.SendKeys("Escape");
    EXPECT_TRUE(WaitForRow(5, "")) << tmux_.Capture();
    ExpectEndsOnEsc();
}

TEST_F(DemoEndToEnd, F1OpensTheHelpViewerWhichPagesAndCloses) {
    StartProgram("CAT");
    ExpectScreen("Codi de finca:");
    const std::string first = HelpLine("LUDRAKEN", 1);
    // 17 lines to a page: PgDn shows line 18 at the top of the text area.
    const std::string eighteenth = HelpLine("LUDRAKEN", 18);
    ASSERT_FALSE(eighteenth.empty());

    tmux_.SendKeys("F1");
    ExpectScreen(first.substr(first.find_first_not_of(' ')));
    EXPECT_NE(ScreenRow(tmux_.Capture(), 4).find("\u2554\u2550\u2550"), std::string::npos)
        << tmux_.Capture();

    tmux_.SendKeys("PageDown");
    ExpectScreen(eighteenth);
    std::string screen = tmux_.Capture();
    EXPECT_NE(ScreenRow(screen, 5).find(eighteenth), std::string::npos) << screen;
    EXPECT_EQ(screen.find(first.substr(first.find_first_not_of(' '))), std::string::npos) << screen;

    // F1 inside opens the suite's general help over it; Esc comes back.
    const std::string general = HelpLine("PAMBOLIX", 1);
    tmux_.SendKeys("F1");
    ExpectScreen(general.substr(general.find_first_not_of(' ')));
    tmux_.SendKeys("Escape");
    ExpectScreen(eighteenth);

    // Esc closes the viewer and gives the form back whole.
    tmux_.SendKeys("Escape");
    EXPECT_TRUE(WaitForRow(4, "")) << tmux_.Capture();
    screen = tmux_.Capture();
    EXPECT_EQ(screen.find(eighteenth), std::string::npos) << screen;
    EXPECT_NE(ScreenRow(screen, 2).find("Codi de finca:"), std::string::npos) << screen;
    ExpectEndsOnEsc();
}

// Spanish, Galician and Aranese sessions read the help in their language,
// the program's and the suite's general one alike.
TEST_F(DemoEndToEnd, F1ShowsTheHelpInTheSessionLanguage) {
    const auto trimmed = [](const std::string& line) {
        return line.substr(line.find_first_not_of(' '));
    };
    const std::string catalan = trimmed(HelpLine("LUDRAKEN", 1));
    struct Case {
        const char* language;
        const char* form_label;
    } const cases[] = {
        {"SPA", "C\u00F3digo de finca:"},
        {"GLG", "C\u00F3digo de finca:"},
        {"OCI", "C\u00F2di de finca:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        const std::string topic = trimmed(HelpLine("LUDRAKEN", 1, c.language));
        const std::string general = trimmed(HelpLine("PAMBOLIX", 1, c.language));
        ASSERT_NE(topic, catalan);
        TmuxSession session;
        ASSERT_TRUE(StartOnDemo(session, std::string("help-") + c.language, c.language, kWorkDate,
                                AfterProgram::kEndWithProgram));
        ASSERT_TRUE(session.WaitFor(c.form_label)) << session.Capture();
        session.SendKeys("F1");
        EXPECT_TRUE(session.WaitFor(topic)) << session.Capture();
        EXPECT_EQ(session.Capture().find(catalan), std::string::npos) << session.Capture();
        session.SendKeys("F1");
        EXPECT_TRUE(session.WaitFor(general)) << session.Capture();
        session.SendKeys("Escape");
        session.SendKeys("Escape");
        session.SendKeys("Escape");
        EXPECT_TRUE(session.WaitUntilEnded()) << session.Capture();
    }
}

}  // namespace
