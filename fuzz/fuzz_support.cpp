/*
 * Implements the helpers every fuzz target shares. Fail prints a broken property to stderr and
 * aborts, so the engine keeps the input. InputReader hands out the input from the front and reads
 * zeros or empty texts past its end. A per-process scratch directory, made on first use, holds the
 * files a target writes, with helpers to write, read, test and empty it. ScreenRow snapshots one
 * console row.
 */
#include "fuzz_support.h"

#include "console/virtual_console.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fuzz {

namespace fs = std::filesystem;

void Fail(const char* file, int line, const char* condition, const std::string& what) {
    std::fprintf(stderr, "%s:%d: property broken: %s\n  %s\n", file, line, condition, what.c_str());
    // Flushing makes sure the report is written before abort ends the process.
    std::fflush(stderr);
    std::abort();
}

std::uint8_t InputReader::Byte() {
    return Empty() ? 0 : data_[at_++];
}

std::uint16_t InputReader::Word() {
    // The low byte is read in its own statement because the operands of "|" may be evaluated in
    // either order; for example, bytes 0x34 then 0x12 give 0x1234.
    const std::uint16_t low = Byte();
    return static_cast<std::uint16_t>(low | (Byte() << 8));
}

std::string InputReader::Bytes(std::size_t count) {
    // The count is clamped to what is left: Bytes(10) with 3 bytes left returns 3 and leaves the
    // reader empty.
    const std::size_t taken = count < Left() ? count : Left();
    std::string bytes(reinterpret_cast<const char*>(data_) + at_, taken);
    at_ += taken;
    return bytes;
}

std::string InputReader::Line() {
    std::string line;
    while (!Empty()) {
        // The line feed is consumed but not kept, and a "\r" before it stays in the line.
        const char c = static_cast<char>(data_[at_++]);
        if (c == '\n') break;
        line.push_back(c);
    }
    return line;
}

std::string InputReader::Rest() {
    return Bytes(Left());
}

namespace {

// Removed by its destructor when the process exits normally; a crash leaves
// it for whoever looks at the crash (under the TMPDIR the scripts give).
class Scratch {
  public:
    Scratch() {
        const char* base = std::getenv("TMPDIR");
        // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable buffer.
        std::string pattern = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") +
                              "/ludraken_fuzz_XXXXXX";
        std::error_code ignored;
        fs::create_directories(fs::path(pattern).parent_path(), ignored);
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("fuzz: scratch directory");
            std::abort();
        }
        // The trailing "/" lets callers append file names directly.
        path_ = pattern + "/";
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

}  // namespace

const std::string& ScratchPath() {
    // The function-local static is built on the first call and destroyed at normal exit, and its
    // destructor removes the directory.
    static Scratch scratch;
    return scratch.Path();
}

void EmptyScratch() {
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(ScratchPath(), ignored))
        fs::remove_all(entry.path(), ignored);
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::error_code ignored;
    fs::create_directories(fs::path(path).parent_path(), ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream is closed before it is tested, so a failed final flush is reported too.
    out.close();
    if (!out) Fail(__FILE__, __LINE__, "out", "cannot write " + path);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& path) {
    std::error_code ignored;
    return fs::exists(path, ignored);
}

std::string ScreenRow(int row) {
    std::string cells = ScreenRowText(static_cast<std::int16_t>(row));
    // After the row's text, one attribute byte is appended for each of the 80 columns.
    for (int column = 1; column <= 80; ++column) {
        cells += static_cast<char>(
            ScreenAttribute(static_cast<std::int16_t>(row), static_cast<std::int16_t>(column)));
    }
    return cells;
}

}  // namespace fuzz
