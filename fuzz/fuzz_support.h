// What every fuzz target shares: reading its input piece by piece, a private
// scratch directory for the files a target writes, and the check that turns
// a broken property into a crash, which the fuzzing engine records with the
// input that caused it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The entry point of every target (libFuzzer's contract): one input per call,
// 0 when done. A broken property aborts through FUZZ_CHECK.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// Aborts with the condition's text, the file and line and what, when the
// condition is false.
#define FUZZ_CHECK(condition, what)                                             \
    do {                                                                        \
        if (!(condition)) ::fuzz::Fail(__FILE__, __LINE__, #condition, (what)); \
    } while (false)

namespace fuzz {

[[noreturn]] void Fail(const char* file, int line, const char* condition, const std::string& what);

// The input taken from the front. Once it has ended every read gives zeros
// or empty texts, so a short input is simply one with more zeros in it.
class InputReader {
  public:
    InputReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool Empty() const { return at_ >= size_; }
    std::size_t Left() const { return Empty() ? 0 : size_ - at_; }
    std::uint8_t Byte();
    std::uint16_t Word();  // two bytes, low first
    // At most count bytes.
    std::string Bytes(std::size_t count);
    // The bytes up to the next line feed (not included; it is consumed).
    std::string Line();
    // Everything not yet read.
    std::string Rest();

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// A directory of this process only, made on first use under TMPDIR (or
// /tmp) and removed with everything in it when the process exits normally.
// The path ends with "/".
const std::string& ScratchPath();

// Removes everything inside the scratch directory, keeping the directory.
void EmptyScratch();

// Writes bytes to the file at path (created with its directories); aborts
// when it cannot, since the target would then test nothing.
void WriteFile(const std::string& path, const std::string& bytes);

// The whole file; empty when it cannot be read.
std::string ReadFile(const std::string& path);

bool FileExists(const std::string& path);

// A row of the virtual console's screen: its 80 characters, then their 80
// attributes, so that comparing two of them tells whether the row changed.
std::string ScreenRow(int row);

}  // namespace fuzz
