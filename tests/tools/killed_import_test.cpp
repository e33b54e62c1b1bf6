// An import killed with SIGKILL at any moment leaves the table holding
// exactly its old records or exactly the new ones, readable, and open to the
// next import.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "tool_runner.h"

using namespace tool_test;

namespace {

// count receipts spread over estates; shift changes every amount, reversed
// writes the rows against key order.
std::string Receipts(int count, int shift, bool reversed) {
    // Row i puts estate 1 + i / 120, unit 1 .. 10, month 1 .. 12, series 0 .. 2 and a state
    // cycling through four letters; with shift 1, row 0 is 1,1,2024-01-01,0,1.00,P.
    std::vector<std::string> rows;
    for (int i = 0; i < count; ++i) {
        char row[96];
        std::snprintf(row, sizeof row, "%d,%d,2024-%02d-01,%d,%d.%02d,%c\n", 1 + i / 120,
                      1 + i % 120 / 12, 1 + i % 12, i % 3, (i * 7 + shift) % 5000, i % 100,
                      "PDCX"[i % 4]);
        rows.push_back(row);
    }
    if (reversed) std::reverse(rows.begin(), rows.end());
    std::string csv = "estate,unit,date,series,amount,state\n";
    for (const std::string& r : rows) csv += r;
    return csv;
}

TEST(KilledImport, LeavesTheOldRecordsOrTheNewOnes) {
    ScratchDir dir;
    const std::string root = dir / "G";
    ASSERT_EQ(RunTool({"init", root}).exit_code, 0);
    const std::string old_csv = dir / "old.csv";
    WriteFile(old_csv, Receipts(300, 1, false));
    ASSERT_EQ(RunTool({"import", root, "receipts", old_csv}).exit_code, 0);
    const std::string old_records = RunTool({"export", root, "receipts"}).out;

    struct Case {
        const char* what;
        bool reversed;
    };
    const Case cases[] = {{"rows in key order", false}, {"rows against key order", true}};
    for (const Case& c : cases) {
        const std::string new_csv = dir / "new.csv";
        // 30000 rows make the import long, so kills can land while it runs.
        WriteFile(new_csv, Receipts(30000, 2, c.reversed));
        // One import to the end shows what the new records look like, then the old file is
        // imported again so the kills start from the old table.
        ASSERT_EQ(RunTool({"import", root, "receipts", new_csv}).exit_code, 0);
        const std::string new_records = RunTool({"export", root, "receipts"}).out;
        ASSERT_NE(new_records, old_records);
        ASSERT_EQ(RunTool({"import", root, "receipts", old_csv}).exit_code, 0);

        int kept_old = 0, got_new = 0;
        // Delays from 0 to 650 ms spread the kills over the import; how many land before or after
        // it ends depends on the machine, so the split is recorded, not asserted.
        for (const int delay_ms : {0, 2, 5, 11, 23, 40, 70, 110, 170, 260, 400, 650}) {
            const pid_t pid = StartTool({"import", root, "receipts", new_csv});
            ASSERT_GT(pid, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
            ::kill(pid, SIGKILL);
            int status = 0;
            // The killed process is reaped before the table is read.
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            const RunResult after = RunTool({"export", root, "receipts"});
            // Whatever moment the kill came, the table must still export.
            ASSERT_EQ(after.exit_code, 0)
                << c.what << ", killed after " << delay_ms << " ms: " << after.err;
            const bool is_old = after.out == old_records, is_new = after.out == new_records;
            EXPECT_TRUE(is_old || is_new) << c.what << ", killed after " << delay_ms << " ms";
            kept_old += is_old ? 1 : 0;
            got_new += is_new ? 1 : 0;
            // The next import is not kept out by what the killed one held.
            if (is_new) {
                // Putting the old records back also makes each later kill start from the old
                // table.
                const RunResult back = RunTool({"import", root, "receipts", old_csv});
                ASSERT_EQ(back.exit_code, 0) << back.err;
            }
        }
        RecordProperty(std::string(c.reversed ? "against" : "in") + "_order_old_new",
                       std::to_string(kept_old) + "/" + std::to_string(got_new));
        const RunResult stat = RunTool({"stat", root, "receipts"});
        EXPECT_EQ(stat.exit_code, 0);
        // Every new outcome was followed by a return to the old file, so each case ends with the
        // 300 old records.
        EXPECT_NE(stat.out.find("\nrecords 300\n"), std::string::npos) << stat.out;
    }
}

}  // namespace
