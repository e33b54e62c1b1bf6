// An export whose output cannot be written, or an installation set up on a
// disk without room, says why and fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "support/tmux_driver.h"
#include "tool_runner.h"

using namespace tool_test;

namespace {

// Runs the program with its standard output on output_path and its
// standard error in err_path; the exit code, -1 when it did not exit.
int RunWithOutput(const std::vector<std::string>& arguments, const std::string& output_path,
                  const std::string& err_path) {
    const std::string tool = ToolPath();
    std::vector<char*> argv{const_cast<char*>(tool.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output_path.c_str(), O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(OutputFailure, AnExportToAFullDiskSaysSo) {
    ScratchDir dir;
    const std::string root = dir / "G";
    ASSERT_EQ(RunTool({"init", root}).exit_code, 0);
    WriteFile(dir / "owners.csv", "code,name\n1,Puig\n2,Soler\n");
    ASSERT_EQ(RunTool({"import", root, "owners", dir / "owners.csv"}).exit_code, 0);
    // /dev/full takes the open and refuses every write with "no space".
    const std::string err = dir / "err";
    EXPECT_EQ(RunWithOutput({"export", root, "owners"}, "/dev/full", err), 1);
    EXPECT_EQ(ReadFile(err), "ludraken-data: cannot write the export: No space left on device\n");
}

// A data file that cannot be made for want of room says that the disk is
// full, not only a status number. The disk is a small file system of its
// own (mounting one takes a mount namespace, which needs the superuser).
TEST(OutputFailure, AnInitOnAFullDiskSaysSo) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs the superuser";
    ScratchDir dir;
    const std::string disk = dir.MakeDir("disk");
    const std::string err = dir / "err";
    // Room for the dictionaries, not for the first data file.
    const std::string command =
        "unshare -m sh -c " +
        ShellQuote("mount -t tmpfs -o size=20k none " + ShellQuote(disk) + " && exec " +
                   ShellQuote(ToolPath()) + " init " + ShellQuote(disk + "/G")) +
        " >/dev/null 2>" + ShellQuote(err);
    const int status = std::system(command.c_str());
    if (ReadFile(err).find("mount") != std::string::npos) GTEST_SKIP() << ReadFile(err);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_NE(ReadFile(err).find("the disk is full (status 18)"), std::string::npos)
        << ReadFile(err);
}

}  // namespace
