// The one scratch directory of the tests: a fresh directory made with
// mkdtemp, removed with everything in it when the object goes, so at the end
// of the test also when it failed. A test that ends its process on purpose
// (the child of a death test) removes the directories it made from an exit
// handler; a process forked from the one that made a directory never removes
// it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace test_support {

class ScratchDir {
  public:
    // A directory "<prefix>XXXXXX" under parent (the system temporary
    // directory when empty). A short prefix and parent keep paths short where
    // a test shows them on an 80-column screen.
    explicit ScratchDir(const std::string& prefix = "ludraken-", const std::string& parent = "");
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The directory's path with a final "/", as the session's directories
    // are given.
    std::string Path() const { return path_.string() + "/"; }
    std::string operator/(const std::string& relative) const { return (path_ / relative).string(); }

    // Writes content (bytes as given) to the file at the relative path,
    // creating the directories on the way; the file's path.
    std::string Write(const std::string& relative, const std::string& content) const;
    // The bytes of the file at the relative path; empty when it cannot be
    // read.
    std::string Read(const std::string& relative) const;
    std::string MakeDir(const std::string& relative) const;
    bool Exists(const std::string& relative) const;
    std::uintmax_t Size(const std::string& relative) const;

  private:
    std::filesystem::path path_;
};

// Removes a directory tree that may hold parts without write or search
// permission (tests make such parts on purpose).
void RemoveTree(const std::filesystem::path& path);

}  // namespace test_support
