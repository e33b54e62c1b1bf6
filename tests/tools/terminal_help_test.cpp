// `ludraken-data terminal` writes a working date only when asked to, and
// `ludraken-data --help` tells an installer the columns and what their
// values mean.
#include <gtest/gtest.h>

#include "tool_runner.h"

using namespace tool_test;

namespace {

// Each case runs the terminal command in a fresh directory of its own (T0, T1, …), so a rejected
// case can be checked for having written no settings at all.
TEST(TerminalFiles, HoldAWorkingDateOnlyWhenOneIsGiven) {
    ScratchDir dir;
    struct Case {
        std::vector<std::string> options;  // after DIR
        int exit_code;
        const char* system_section;  // [Sistema] of VeskTerm.ini
    };
    // Without a language the section holds CAT. A lower-case language such as "oci" comes out as
    // OCI. A Data= line appears only with --date, and it comes before Idioma. 20230229 (2023 is
    // not a leap year), a dashed date, --date without a value and two languages must each end with
    // exit code 2.
    const Case cases[] = {
        {{}, 0, "[Sistema]\r\nIdioma=CAT\r\n"},
        {{"SPA"}, 0, "[Sistema]\r\nIdioma=SPA\r\n"},
        {{"--date", "20240315"}, 0, "[Sistema]\r\nData=20240315\r\nIdioma=CAT\r\n"},
        {{"GLG", "--date", "20240229"}, 0, "[Sistema]\r\nData=20240229\r\nIdioma=GLG\r\n"},
        {{"--date", "20240315", "oci"}, 0, "[Sistema]\r\nData=20240315\r\nIdioma=OCI\r\n"},
        {{"--date", "20230229"}, 2, nullptr},
        {{"--date", "2024-03-15"}, 2, nullptr},
        {{"--date"}, 2, nullptr},
        {{"CAT", "SPA"}, 2, nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string terminal = dir / ("T" + std::to_string(n++));
        std::vector<std::string> arguments = {"terminal", terminal};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const RunResult run = RunTool(arguments);
        EXPECT_EQ(run.exit_code, c.exit_code) << testing::PrintToString(c.options) << run.err;
        // ReadFile gives an empty string when the file is missing, so the check below confirms
        // that a rejected run wrote nothing.
        const std::string settings = ReadFile(terminal + "/VeskTerm.ini");
        if (c.system_section == nullptr) {
            EXPECT_EQ(settings, "") << testing::PrintToString(c.options);
            EXPECT_NE(run.err.find("usage"), std::string::npos);
            continue;
        }
        // The comparison runs from [Sistema] to the end of the file, so that section must come
        // last; anything before it is not checked.
        const std::size_t at = settings.find("[Sistema]");
        ASSERT_NE(at, std::string::npos) << settings;
        EXPECT_EQ(settings.substr(at), c.system_section) << testing::PrintToString(c.options);
    }
}

TEST(Help, TellsTheColumnsAndWhatTheirValuesMean) {
    for (const char* option : {"--help", "-h"}) {
        const RunResult run = RunTool({option});
        EXPECT_EQ(run.exit_code, 0) << option;
        EXPECT_EQ(run.err, "") << option;
        for (const char* text :
             {"usage: ludraken-data init ROOT", "estates   code,owner,name,name_choice",
              "name_choice: P shows the owner's name", "--mode replace", "--mode merge",
              "--mode append", "--date YYYYMMDD", "lists P (pending) and D (returned)",
              "Estate and unit codes go from 1 to 999"}) {
            // This is a plain substring search, so the order and position of the texts in the help
            // are not checked.
            EXPECT_NE(run.out.find(text), std::string::npos) << option << ": " << text;
        }
    }
}

}  // namespace
