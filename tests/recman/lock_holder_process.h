// The record engine's lock holder program run as a separate process, for the
// tests of locks held elsewhere. The test target defines RECMAN_LOCK_HOLDER
// as the program's path.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

extern char** environ;

namespace recman_test {

// A running lock holder: its pid, its standard input (closing it ends a
// holding action) and the status it reported with "ready" (-1 when it could
// not be started or said nothing).
struct Holder {
    pid_t pid = -1;
    int input = -1;
    int status = -1;
};

// Starts the holder on the file at path with an action ("lock", "try-lock",
// "exclusive", "transaction", "delete", ...) and its number, and waits for
// its "ready" line.
inline Holder Spawn(const std::string& path, const std::string& action, std::uint32_t n = 0) {
    Holder h;
    int to_child[2], from_child[2];
    if (::pipe(to_child) != 0) return h;
    if (::pipe(from_child) != 0) {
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
    const std::string number = std::to_string(n);
    const char* argv[] = {RECMAN_LOCK_HOLDER, path.c_str(), action.c_str(), number.c_str(),
                          nullptr};
    if (posix_spawn(&h.pid, RECMAN_LOCK_HOLDER, &actions, nullptr, const_cast<char**>(argv),
                    environ) != 0) {
        h.pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_child[0]);
    ::close(from_child[1]);
    h.input = to_child[1];
    FILE* out = ::fdopen(from_child[0], "r");
    if (out == nullptr || std::fscanf(out, "ready %d", &h.status) != 1) h.status = -1;
    if (out) std::fclose(out);
    return h;
}

// Closes the holder's input, so that it lets go and ends, and waits for it.
// Returns its wait status; the holder is left empty.
inline int Finish(Holder& h) {
    if (h.input >= 0) ::close(h.input);
    h.input = -1;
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
