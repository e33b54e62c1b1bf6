// Runs the ludraken-data program for the tests: its path, a run with its
// output and exit code, a run left going (to be killed).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace tool_test {

struct RunResult {
    int exit_code = -1;  // -1: did not start or did not exit normally
    std::string out;     // standard output
    std::string err;     // standard error
};

// The program's path: $LUDRAKEN_BINARY_DIR (else the build's binary
// directory) + "/ludraken-data".
std::string ToolPath();

// Runs the program with arguments and waits for it.
RunResult RunTool(const std::vector<std::string>& arguments);
// The same with libraries looked for first in library_dir (LD_LIBRARY_PATH),
// for stand-ins of the libraries the engine loads.
RunResult RunToolWithLibraries(const std::string& library_dir,
                               const std::vector<std::string>& arguments);

// Starts the program with arguments, its output thrown away; -1 on failure.
pid_t StartTool(const std::vector<std::string>& arguments);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

using test_support::ScratchDir;

}  // namespace tool_test
