#include "console/help_launcher.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>

#include "console/console.h"

extern char** environ;

namespace {

bool PlainTopic(const Text& topic) {
    if (topic.empty()) return false;
    for (char c : topic) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

Text HelpLauncherCommand(const Text& topic) {
    return "KIVORA AJUDA\\" + topic + ".HTM";
}

bool RunHelpLauncher(const Text& topic) {
    if (!PlainTopic(topic)) return false;
    const char* comspec = std::getenv("COMSPEC");
    const bool have_comspec = comspec != nullptr && comspec[0] != '\0';
    std::string interpreter = have_comspec ? comspec : "/bin/sh";
    std::string option = have_comspec ? "/C" : "-c";
    // The POSIX shell reads a backslash as an escape ("AJUDA\X" would reach
    // the launcher as "AJUDAX"), so there the document is quoted; the topic
    // holds no quote (checked above).
    std::string command =
        have_comspec ? HelpLauncherCommand(topic) : "KIVORA 'AJUDA\\" + topic + ".HTM'";
    char* argv[] = {interpreter.data(), option.data(), command.data(), nullptr};

    SuspendConsole();
    pid_t child = 0;
    bool started = ::posix_spawn(&child, interpreter.c_str(), nullptr, nullptr, argv, environ) == 0;
    if (started) {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    ResumeConsole();
    return started;
}
