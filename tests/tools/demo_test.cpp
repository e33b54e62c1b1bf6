// `ludraken-data demo`: the same seed gives the same files, and whatever the
// seed, estates 1 to 6 hold the cases the receipts screen is tried on.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <vector>

#include "tool_runner.h"

using namespace tool_test;

namespace {

// The four data files under DADES that must match byte for byte between two runs with the same
// seed.
const char* const kDataFiles[] = {"PropietV.dat", "FinquesV.dat", "DepartaV.dat", "CobramV.dat"};

// Splits at every comma with no quote handling, so an empty line gives one empty field and "1,,P"
// gives three fields.
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> fields(1);
    for (char c : line) {
        if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// The states of each estate's receipts in key order, one letter each.
std::map<int, std::string> StatesByEstate(const std::string& receipts_csv) {
    std::map<int, std::string> states;
    std::istringstream in(receipts_csv);
    std::string line;
    // Skips the header line.
    std::getline(in, line);
    while (std::getline(in, line)) {
        const std::vector<std::string> f = Split(line);
        // Only rows with six fields count; an empty state is kept as a blank so that each receipt
        // still takes one character, in the order of the export.
        if (f.size() == 6) states[std::stoi(f[0])] += f[5].empty() ? " " : f[5];
    }
    return states;
}

// Only states P and D count as listed; C, X and a blank do not.
bool Listed(char state) {
    return state == 'P' || state == 'D';
}

std::size_t ListedCount(const std::string& states) {
    std::size_t n = 0;
    for (char s : states) n += Listed(s) ? 1 : 0;
    return n;
}

TEST(Demo, TheSameSeedGivesTheSameFiles) {
    ScratchDir dir;
    ASSERT_EQ(RunTool({"demo", dir / "A", "--seed", "42"}).exit_code, 0);
    ASSERT_EQ(RunTool({"demo", dir / "B", "--seed", "42"}).exit_code, 0);
    ASSERT_EQ(RunTool({"demo", dir / "C", "--seed", "43"}).exit_code, 0);
    for (const char* file : kDataFiles) {
        const std::string a = ReadFile(dir / ("A/DADES/" + std::string(file)));
        EXPECT_FALSE(a.empty()) << file;
        EXPECT_TRUE(a == ReadFile(dir / ("B/DADES/" + std::string(file)))) << file;
    }
    for (const char* table : {"owners", "estates", "units", "receipts"}) {
        const std::string a = RunTool({"export", dir / "A", table}).out;
        EXPECT_EQ(a, RunTool({"export", dir / "B", table}).out) << table;
        // Every table except units must differ between seeds 42 and 43.
        if (std::string(table) != "units") {
            EXPECT_NE(a, RunTool({"export", dir / "C", table}).out) << table;
        }
    }
    // A demo over an earlier one gives the records of a fresh one.
    ASSERT_EQ(RunTool({"demo", dir / "C", "--seed", "42"}).exit_code, 0);
    EXPECT_EQ(RunTool({"export", dir / "C", "receipts"}).out,
              RunTool({"export", dir / "A", "receipts"}).out);
}

TEST(Demo, EstatesOneToSixHoldTheCasesOfTheReceiptsScreen) {
    for (const char* seed : {"1", "2024"}) {
        ScratchDir dir;
        const std::string root = dir / "G";
        ASSERT_EQ(RunTool({"demo", root, "--seed", seed}).exit_code, 0);
        const std::map<int, std::string> states =
            StatesByEstate(RunTool({"export", root, "receipts"}).out);
        // Each count is 0 or 1, so a sum of 5 means that estates 1 to 5 all have receipts.
        ASSERT_EQ(
            states.count(1) + states.count(2) + states.count(3) + states.count(4) + states.count(5),
            5u)
            << "seed " << seed;
        EXPECT_EQ(ListedCount(states.at(1)), 38u) << "seed " << seed;
        EXPECT_EQ(ListedCount(states.at(2)), 39u) << "seed " << seed;
        EXPECT_GT(ListedCount(states.at(3)), 836u) << "seed " << seed;
        EXPECT_GT(states.at(4).size(), 0u) << "seed " << seed;
        EXPECT_EQ(ListedCount(states.at(4)), 0u) << "seed " << seed;
        // Estate 5: between two listed receipts lies one in another state.
        const std::string& between = states.at(5);
        // For states "PCD", first is 0 and last is 2, and the slice "PC" holds a non-listed state;
        // for "PPD" the slice "PP" has none and the test fails.
        const std::size_t first = between.find_first_of("PD");
        const std::size_t last = between.find_last_of("PD");
        ASSERT_NE(first, std::string::npos);
        ASSERT_LT(first, last) << "at least two listed receipts";
        EXPECT_NE(between.substr(first, last - first).find_first_not_of("PD"), std::string::npos);
        // Estate 6 shows its owner's name.
        const std::string estates = RunTool({"export", root, "estates"}).out;
        // Searching for a newline, then 6, then a comma matches only the row whose code is exactly
        // 6, not 16 or 60.
        const std::size_t six = estates.find("\n6,");
        ASSERT_NE(six, std::string::npos);
        const std::string row = estates.substr(six + 1, estates.find('\n', six + 1) - six - 1);
        // The row's last field is name_choice, which must be P.
        EXPECT_EQ(row.back(), 'P') << row;
    }
}

TEST(Demo, LeavesADemoTerminal) {
    ScratchDir dir;
    ASSERT_EQ(RunTool({"demo", dir / "G", "--language", "spa"}).exit_code, 0);
    // The language is given as "spa" and must appear as "Idioma=SPA"; "FRA" is refused with exit
    // code 2.
    EXPECT_NE(ReadFile(dir / "G/TERM1/VeskTerm.ini").find("Idioma=SPA"), std::string::npos);
    EXPECT_FALSE(ReadFile(dir / "G/TERM1/Sessio.ini").empty());
    EXPECT_EQ(RunTool({"demo", dir / "H", "--language", "FRA"}).exit_code, 2);
}

}  // namespace
