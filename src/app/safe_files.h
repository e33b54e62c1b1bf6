// Files opened with care: installation files read whole, which must never
// be read without bound, and the terminal directory's own files, which must
// never be reached through a link another user planted.
//
// Read whole (the help documents, the form file, the language file, the INI
// files): only a regular file is read (a link to a device or a FIFO is
// refused before a byte is read), and never more than the caller's limit,
// however the file grows meanwhile. All of them share one limit,
// kMaxWholeFileBytes (1 MiB), far beyond any such file of an installation.
//
// Private files (the window stack, the browse lines, the calculator tape):
// they hold what the operator sees and types. Each open refuses a symbolic
// link as the last component (O_NOFOLLOW), and what was opened must be a
// regular file owned by this user with no other name (one link); anything
// else is closed again and reported as a failure, so nothing is ever read or
// written through it. A file created here is readable and writable by its
// owner alone (0600), and one found with wider permissions is narrowed to
// that.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// The largest file the program reads whole.
constexpr std::size_t kMaxWholeFileBytes = 1 << 20;

enum class ReadOutcome {
    kRead,        // out holds the whole file
    kMissing,     // no such file
    kNotRegular,  // a device, FIFO or socket (or, for a private file, also a
                  // directory, a link, another user's file or one with other
                  // names)
    kTooLarge,    // longer than the limit
    kFailed,      // the file is there but could not be read (a directory)
};

// Reads the file at the suite path (HostPath) into out, following links, if
// it is a regular file of at most limit bytes. out is empty unless kRead.
ReadOutcome ReadBoundedFile(const std::string& path, std::size_t limit, std::string& out);

// Reads the first count bytes of the file at the suite path (all of it when
// shorter): for files of which only a head is used. Any kind of file but a
// directory is read (the head bounds what a device or a pipe can give; a
// pipe is opened as fopen would, waiting for its writer); kFailed for a
// directory, never kTooLarge or kNotRegular.
ReadOutcome ReadFileHead(const std::string& path, std::size_t count, std::string& out);

// True for the outcomes of a file that is there but must not be read whole:
// kTooLarge and kNotRegular.
bool RefusedWholeFile(ReadOutcome outcome);

// The operator's message, in the session language, for a file read whole
// that was refused (kTooLarge, else kNotRegular), followed by its path; the
// message names the limit.
std::string RefusedFileMessage(const std::string& path, ReadOutcome outcome);

// How OpenPrivateFile treats the file.
enum class PrivateOpen {
    kExisting,     // only a file that is already there
    kCreate,       // created empty when missing, else kept as it is
    kCreateEmpty,  // created when missing, emptied when there
};

// Opens the private file at the suite path for reading and writing
// ("r+b"). nullptr when it cannot be opened or is not a private file of
// this user (see the top of this header).
std::FILE* OpenPrivateFile(const std::string& path, PrivateOpen how);

// ReadBoundedFile for a private file: the same checks as OpenPrivateFile,
// nothing created.
ReadOutcome ReadPrivateFile(const std::string& path, std::size_t limit, std::string& out);

// Writes content as the private file's whole new content: into a new file
// beside it (created 0600, never through a link), which is then renamed over
// the old one. The old content stays whole until the new content is safely
// written, so a full disk never leaves a cut or empty file. A link standing
// at the path is replaced, never followed. False when nothing was replaced.
bool ReplacePrivateFile(const std::string& path, const std::string& content);
