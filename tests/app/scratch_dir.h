// A temporary directory for one test, removed with everything in it when the
// test ends.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

class ScratchDir {
  public:
    ScratchDir() {
        static int counter = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("ludraken_app_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // The directory's path with a final "/".
    std::string Path() const { return path_.string() + "/"; }

    // Writes content (bytes as given) to the file at relative path, creating
    // the directories on the way.
    std::string Write(const std::string& relative, const std::string& content) const {
        std::filesystem::path file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
        return file.string();
    }

    std::string MakeDir(const std::string& relative) const {
        std::filesystem::create_directories(path_ / relative);
        return (path_ / relative).string();
    }

    bool Exists(const std::string& relative) const {
        return std::filesystem::exists(path_ / relative);
    }

    std::uintmax_t Size(const std::string& relative) const {
        return std::filesystem::file_size(path_ / relative);
    }

  private:
    std::filesystem::path path_;
};
