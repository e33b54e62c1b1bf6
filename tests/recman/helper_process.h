// A helper program run as a separate process by the tests of what other
// processes see and hold: started with its standard input and output on
// pipes, it says "ready <status>" when it has started, and ends when its
// standard input ends.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace recman_test {

// A running helper: its pid, its standard input (closing it ends a holding
// action), its standard output when kept, and the status it reported with
// "ready" (-1 when it could not be started or said nothing).
struct Holder {
    pid_t pid = -1;
    int input = -1;
    FILE* output = nullptr;
    int status = -1;
};

// Starts program with arguments and waits for its "ready" line. keep_output:
// the rest of its output stays readable through Holder::output.
inline Holder SpawnProgram(const std::string& program, const std::vector<std::string>& arguments,
                           bool keep_output = false) {
    Holder h;
    // Our ends of the pipes are closed in every other child (a tmux server
    // started meanwhile would otherwise keep the helper's input open).
    int to_child[2], from_child[2];
    if (::pipe2(to_child, O_CLOEXEC) != 0) return h;
    if (::pipe2(from_child, O_CLOEXEC) != 0) {
        ::close(to_child[0]);
        ::close(to_child[1]);
        return h;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    posix_spawn_file_actions_addclose(&actions, to_child[1]);
    posix_spawn_file_actions_addclose(&actions, from_child[0]);
    std::vector<std::string> args = {program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&h.pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        h.pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_child[0]);
    ::close(from_child[1]);
    h.input = to_child[1];
    FILE* out = ::fdopen(from_child[0], "r");
    if (out == nullptr || std::fscanf(out, "ready %d", &h.status) != 1) h.status = -1;
    if (keep_output) {
        h.output = out;
    } else if (out) {
        std::fclose(out);
    }
    return h;
}

// Closes the holder's input, so that it lets go and ends, and waits for it.
// Returns its wait status; the holder is left empty. last_line: the last
// line of its kept output.
inline int Finish(Holder& h, std::string* last_line = nullptr) {
    if (h.input >= 0) ::close(h.input);
    h.input = -1;
    if (h.output != nullptr) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, h.output) != nullptr) {
            if (last_line != nullptr && buffer[0] != '\n') *last_line = buffer;
        }
        std::fclose(h.output);
        h.output = nullptr;
    }
    int wstatus = 0;
    if (h.pid > 0) ::waitpid(h.pid, &wstatus, 0);
    h.pid = -1;
    return wstatus;
}

// Ends the holder at once, as a crash would, and waits for it.
inline void Kill(Holder& h) {
    if (h.pid > 0) ::kill(h.pid, SIGKILL);
    Finish(h);
}

}  // namespace recman_test
