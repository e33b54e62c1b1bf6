// What may stand at the name of one of the terminal's private files when it
// is opened: a link planted by another user who can write to the directory,
// a second name of the operator's own file, a FIFO, a directory, another
// user's file. Each is made next to a "victim", the operator's own file that
// a link points to and that must come out unchanged. Another user's file
// needs root to be made; elsewhere that case is passed over.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace planted {

enum class Kind { kSymlink, kHardLink, kFifo, kDirectory, kOtherOwner };

struct Case {
    const char* what;
    Kind kind;
};

inline const Case kCases[] = {
    {"a symbolic link to the operator's file", Kind::kSymlink},
    {"a second name (hard link) of the operator's file", Kind::kHardLink},
    {"a FIFO", Kind::kFifo},
    {"a directory", Kind::kDirectory},
    {"another user's file", Kind::kOtherOwner},
};

inline const std::string kVictimContent = "the operator's own file\n";

inline std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Makes the thing at path (the victim, when a link needs one, beside it).
// False when it cannot be made here: another user's file needs root.
inline bool Plant(Kind kind, const std::filesystem::path& path,
                  const std::filesystem::path& victim) {
    namespace fs = std::filesystem;
    std::ofstream(victim, std::ios::binary) << kVictimContent;
    switch (kind) {
        case Kind::kSymlink:
            fs::create_symlink(victim, path);
            return true;
        case Kind::kHardLink:
            fs::create_hard_link(victim, path);
            return true;
        case Kind::kFifo:
            return ::mkfifo(path.c_str(), 0600) == 0;
        case Kind::kDirectory:
            return fs::create_directory(path);
        case Kind::kOtherOwner:
            if (::geteuid() != 0) return false;
            std::ofstream(path, std::ios::binary) << kVictimContent;
            return ::chown(path.c_str(), 65534, 65534) == 0;
    }
    return false;
}

}  // namespace planted
