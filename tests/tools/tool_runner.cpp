/*
 * Runs the ludraken-data binary as a child process for the tests. Spawn builds an argv whose first
 * entry is the tool path, reads standard input from /dev/null, and sends standard output and
 * standard error to the given files. RunTool sends them to files in a ScratchDir, waits for the
 * child and reads both files back. RunToolWithLibraries changes LD_LIBRARY_PATH in this process
 * only for the length of one RunTool call, because Spawn passes the current environ on to the
 * child. StartTool does not wait, so the caller must kill and reap the process.
 */
#include "tool_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

// Spawn passes this as the child's environment, which is why environment changes made here reach
// the tool.
extern char** environ;

namespace tool_test {

std::string ToolPath() {
    // An empty variable counts as unset and falls back to the build-time LUDRAKEN_BINARY_DIR.
    const char* dir = std::getenv("LUDRAKEN_BINARY_DIR");
    return std::string(dir != nullptr && *dir != '\0' ? dir : LUDRAKEN_BINARY_DIR) +
           "/ludraken-data";
}

namespace {

pid_t Spawn(const std::vector<std::string>& arguments, const std::string& out_path,
            const std::string& err_path) {
    const std::string tool = ToolPath();
    std::vector<char*> argv;
    // posix_spawn takes char* const[]. The strings stay alive and unchanged until the spawn
    // returns, so pointing into them is enough.
    argv.push_back(const_cast<char*>(tool.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    // posix_spawn needs argv to end with a null entry.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = -1;
    // posix_spawn reports failure by returning an error number, not by setting pid, so pid is
    // forced to -1 here to give callers a single failure value.
    if (posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

}  // namespace

RunResult RunTool(const std::vector<std::string>& arguments) {
    RunResult result;
    ScratchDir output;
    const pid_t pid = Spawn(arguments, output / "out", output / "err");
    // If the spawn failed, exit_code stays at -1 and out and err stay empty.
    if (pid < 0) return result;
    int status = 0;
    // If the child is ended by a signal, exit_code stays at -1, but whatever the child wrote to
    // its output files is still read below.
    if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        result.exit_code = WEXITSTATUS(status);
    }
    result.out = ReadFile(output / "out");
    result.err = ReadFile(output / "err");
    return result;
}

RunResult RunToolWithLibraries(const std::string& library_dir,
                               const std::vector<std::string>& arguments) {
    const char* old = std::getenv("LD_LIBRARY_PATH");
    // The old value is copied first, because the pointer from getenv may no longer be valid after
    // setenv.
    const std::string kept = old != nullptr ? old : "";
    ::setenv("LD_LIBRARY_PATH", library_dir.c_str(), 1);
    RunResult result = RunTool(arguments);
    // The variable is restored to exactly what it was: either the old value, or unset if it was
    // not set before.
    if (old != nullptr) {
        ::setenv("LD_LIBRARY_PATH", kept.c_str(), 1);
    } else {
        ::unsetenv("LD_LIBRARY_PATH");
    }
    return result;
}

pid_t StartTool(const std::vector<std::string>& arguments) {
    // Both output streams are discarded. The returned pid (-1 on failure) is the caller's to wait
    // for or kill.
    return Spawn(arguments, "/dev/null", "/dev/null");
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    // If the file cannot be opened, nothing is inserted and the result is an empty string.
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    // The stream is a temporary and is flushed as it is destroyed; write failures are not
    // reported.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace tool_test
