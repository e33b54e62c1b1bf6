/*
 * Makes unique temporary directories with mkdtemp and removes them when their ScratchDir is
 * destroyed, or at process exit. Each new directory is recorded with the process id that made it
 * in a table that is never freed. The destructor removes a directory only when this process made
 * it, and an atexit handler removes whatever this process still holds, so a forked child never
 * removes its parent's directories. RemoveTree retries after giving owner permissions back
 * throughout the tree.
 */
#include "support/scratch_dir.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace test_support {

namespace {

// The directories alive in this process, each with the process that made
// it. Never freed: the exit handler reads it after static objects are gone.
struct LiveDirs {
    std::mutex mutex;
    std::vector<std::pair<fs::path, pid_t>> dirs;
};

LiveDirs& Live() {
    // Allocated on the first call, from any thread.
    static LiveDirs* live = new LiveDirs;
    return *live;
}

// A process that exits without unwinding (a death test's child ending in
// the statement under test) still removes what it made.
void RemoveLiveDirsAtExit() {
    LiveDirs& live = Live();
    std::lock_guard<std::mutex> lock(live.mutex);
    for (const auto& [path, owner] : live.dirs) {
        // A forked child inherits entries made by its parent; the pid check leaves those for the
        // parent to remove.
        if (owner == ::getpid()) RemoveTree(path);
    }
    live.dirs.clear();
}

void Register(const fs::path& path) {
    // The exit handler is registered once, on the first Register.
    static const bool registered = std::atexit(RemoveLiveDirsAtExit) == 0;
    (void)registered;
    LiveDirs& live = Live();
    std::lock_guard<std::mutex> lock(live.mutex);
    live.dirs.emplace_back(path, ::getpid());
}

// Forgets the directory; true when this process made it.
bool Unregister(const fs::path& path) {
    LiveDirs& live = Live();
    std::lock_guard<std::mutex> lock(live.mutex);
    const auto at = std::find_if(live.dirs.begin(), live.dirs.end(),
                                 [&](const auto& entry) { return entry.first == path; });
    if (at == live.dirs.end()) return false;
    // The entry is dropped even when another process made it, so that process's copy here removes
    // nothing.
    const bool ours = at->second == ::getpid();
    live.dirs.erase(at);
    return ours;
}

}  // namespace

void RemoveTree(const fs::path& path) {
    std::error_code ec;
    // remove_all reports failure as uintmax_t(-1) or through ec; a clean first pass returns at
    // once.
    if (fs::remove_all(path, ec) != static_cast<std::uintmax_t>(-1) && !ec) return;
    // Give every directory back its permissions, then try again.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(
             path, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code ignored;
        // Symlinks to directories are skipped, so no permission outside the tree is changed.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    // The error of this second try is not reported.
    fs::remove_all(path, ec);
}

ScratchDir::ScratchDir(const std::string& prefix, const std::string& parent) {
    const fs::path base = parent.empty() ? fs::temp_directory_path() : fs::path(parent);
    // mkdtemp replaces the six X's in place, so pattern becomes the new directory's path.
    std::string pattern = (base / (prefix + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror(("mkdtemp " + pattern).c_str());
        // Failure aborts the process rather than returning a ScratchDir without a directory.
        std::abort();
    }
    path_ = pattern;
    Register(path_);
}

ScratchDir::~ScratchDir() {
    if (Unregister(path_)) RemoveTree(path_);
}

std::string ScratchDir::Write(const std::string& relative, const std::string& content) const {
    const fs::path file = path_ / relative;
    std::error_code ignored;
    fs::create_directories(file.parent_path(), ignored);
    // Missing parent directories are made first, with errors ignored; a failed write is not
    // reported.
    std::ofstream(file, std::ios::binary) << content;
    return file.string();
}

std::string ScratchDir::Read(const std::string& relative) const {
    std::ifstream in(path_ / relative, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string ScratchDir::MakeDir(const std::string& relative) const {
    // Unlike Write, a failure here throws std::filesystem::filesystem_error.
    fs::create_directories(path_ / relative);
    return (path_ / relative).string();
}

bool ScratchDir::Exists(const std::string& relative) const {
    return fs::exists(path_ / relative);
}

std::uintmax_t ScratchDir::Size(const std::string& relative) const {
    // Throws when the file does not exist.
    return fs::file_size(path_ / relative);
}

}  // namespace test_support
