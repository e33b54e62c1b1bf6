#include "app/terminal_claim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "app/host_files.h"
#include "app/language.h"
#include "app/session_config.h"

namespace {

int lock_fd = -1;
std::string locked_path;

// Where the terminal directory was named, for the operator's message: the
// variable, or when it is unset the session file's key, or TERM naming a
// directory.
Text DirectorySource() {
    const char* nuvtmp = std::getenv("NUVTMP");
    if (nuvtmp != nullptr && nuvtmp[0] != '\0') return "NUVTMP";
    const char* term = std::getenv("TERM");
    if (term != nullptr && term[0] != '\0' && NormaliseDirectory(term) == TempDir) return "TERM";
    return "Sessio.ini [Terminal] Dir";
}

// The message names the directory and where it was named; what and advice
// are translated texts.
Text Refusal(const Text& what, const Text& advice) {
    const Text dir = TempDir.empty() ? Text(".") : TempDir;
    return what + dir + " (" + DirectorySource() + "). " + advice;
}

Text WritableDirectoryAdvice() {
    return TranslateText("Definiu NUVTMP amb un directori on pugueu escriure.");
}

}  // namespace

Text SharedDirectoryProblem(const Text& directory) {
    struct stat st;
    const Text path = directory.empty() ? Text(".") : HostPath(directory);
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Text();
    const bool others_write = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if (!others_write || (st.st_mode & S_ISVTX) != 0) return Text();
    return TranslateText(
               "Altres usuaris poden escriure al directori del terminal (cal chmod go-w o "
               "chmod +t): ") +
           path;
}

bool ClaimTerminalDirectory(Text& refusal) {
    refusal.clear();
    if (!TempDir.empty() && !HostDirectoryExists(TempDir) && !MakeHostDirectories(TempDir)) {
        refusal = Refusal(TranslateText("No es pot crear el directori del terminal "),
                          WritableDirectoryAdvice());
        return false;
    }
    // The calculator keeps its tape in TerminalDir; without it the tape is
    // only not kept, so a failure here does not stop the program.
    if (!TerminalDir.empty() && !HostDirectoryExists(TerminalDir)) MakeHostDirectories(TerminalDir);
    // Checked before anything is written there.
    for (const Text& directory : {TempDir, TerminalDir}) {
        refusal = SharedDirectoryProblem(directory);
        if (!refusal.empty()) return false;
    }

    const std::string path = HostPath(TempDir + kTerminalLockFile);
    if (lock_fd >= 0 && path == locked_path) return true;
    ReleaseTerminalDirectory();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        refusal = Refusal(TranslateText("No es pot escriure al directori del terminal "),
                          WritableDirectoryAdvice());
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            ::close(fd);
            refusal = Refusal(
                TranslateText(
                    "Una altra c\x95pia del programa ja treballa al directori del terminal "),
                TranslateText("Tanqueu-la o definiu NUVTMP amb un altre directori."));
            return false;
        }
        // A file system without locks: nothing to hold, and nothing to
        // refuse for.
    }
    lock_fd = fd;
    locked_path = path;
    return true;
}

void ReleaseTerminalDirectory() {
    if (lock_fd >= 0) ::close(lock_fd);
    lock_fd = -1;
    locked_path.clear();
}
