// Property: a Browse.tmp line file of any bytes is walked without a crash
// and without going round in circles: forward, entries lie at strictly
// growing positions wholly inside the file and their texts are the file's
// bytes there; backward, positions strictly fall; both walks end within the
// number of entries the file can hold. The browse window run over such a
// file under any keys ends (no hang: one Esc after the keys leaves it),
// never draws outside its window or over its side and bottom frame while it
// waits for a key, answers 0 for Enter and -1 otherwise, deletes the line
// file, and leaves the screen exactly as it found it (round trip).
//
// Input: the window's top, left, bottom and right, a count n, n key bytes,
// then the line file's bytes.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/session_config.h"
#include "console/colour_schemes.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "console/virtual_console.h"
#include "data/browse.h"
#include "data/browse_list.h"
#include "data/form_tables.h"
#include "fuzz_support.h"

namespace {

std::int32_t Get32(const std::string& bytes, std::size_t at) {
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < 4; ++i)
        bits |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return static_cast<std::int32_t>(bits);
}

void WalkList(const std::string& path, const std::string& bytes) {
    BrowseList list;  // no data file: only what the line file holds
    OpenBrowseList(list, path, false);
    const std::int32_t most = static_cast<std::int32_t>(bytes.size() / kBrowseHeaderSize) + 1;

    list.read_position = 1;
    FetchBrowseEntry(list);
    std::vector<std::int32_t> forward;
    for (std::int32_t step = 0; list.found; ++step) {
        FUZZ_CHECK(step <= most, "a forward walk longer than the file");
        const std::size_t at = static_cast<std::size_t>(list.position) - 1;
        FUZZ_CHECK(at + kBrowseHeaderSize + list.text.size() <= bytes.size(),
                   "an entry past the end of the file");
        FUZZ_CHECK(list.text == bytes.substr(at + kBrowseHeaderSize, list.text.size()),
                   "an entry's text is not the file's bytes");
        FUZZ_CHECK(Get32(bytes, at + 4) == list.record_position, "record position");
        FUZZ_CHECK(forward.empty() || list.position > forward.back(), "forward walk went back");
        forward.push_back(list.position);
        if (StepBrowseEntries(list, 1) != 1) break;
    }
    for (std::int32_t step = 0; list.found && !list.at_first; ++step) {
        FUZZ_CHECK(step <= most, "a backward walk longer than the file");
        const std::int32_t from = list.position;
        if (StepBrowseEntries(list, -1) != -1) break;
        FUZZ_CHECK(list.position < from, "backward walk did not go back");
    }
    if (list.file != nullptr) std::fclose(list.file);
}

std::array<std::string, 26> before;
std::int16_t top, left, bottom, right;

void CheckOpenBrowse() {
    for (int row = 1; row <= 25; ++row) {
        if (row >= top && row <= bottom) {
            const std::string now = fuzz::ScreenRow(row), then = before[row];
            FUZZ_CHECK(now.substr(0, left - 1) == then.substr(0, left - 1) &&
                           now.substr(right, 80 - right) == then.substr(right, 80 - right) &&
                           now.substr(80, left - 1) == then.substr(80, left - 1) &&
                           now.substr(80 + right) == then.substr(80 + right),
                       "the browse drew beside its window on row " + std::to_string(row));
        } else {
            FUZZ_CHECK(fuzz::ScreenRow(row) == before[row],
                       "the browse drew outside its window on row " + std::to_string(row));
        }
    }
    for (int row = top + 1; row < bottom; ++row) {
        const std::string cells = ScreenRowText(static_cast<std::int16_t>(row));
        FUZZ_CHECK(cells[left - 1] == '\xBA' && cells[right - 1] == '\xBA',
                   "side frame on row " + std::to_string(row));
    }
    const std::string last = ScreenRowText(bottom);
    FUZZ_CHECK(last.substr(left - 1, right - left + 1) ==
                   "\xC8" + std::string(right - left - 1, '\xCD') + "\xBC",
               "bottom frame");
}

KeyCode PickKey(std::uint8_t byte) {
    static const KeyCode kKeys[] = {keys::kDown, keys::kUp,    keys::kPgDn, keys::kPgUp,
                                    keys::kLeft, keys::kRight, keys::kDown, keys::kPgDn};
    if (byte == 0xFF) return keys::kEnter;
    if (byte == 0xFE) return keys::kEsc;
    return kKeys[byte % (sizeof kKeys / sizeof kKeys[0])];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputReader input(data, size);
    // A window of at least one line of one column, on the screen.
    top = static_cast<std::int16_t>(1 + input.Byte() % 23);
    left = static_cast<std::int16_t>(1 + input.Byte() % 78);
    bottom = static_cast<std::int16_t>(top + 2 + input.Byte() % (24 - top));
    right = static_cast<std::int16_t>(left + 2 + input.Byte() % (79 - left));
    const std::string script = input.Bytes(input.Byte());
    const std::string bytes = input.Rest();

    const std::string dir = fuzz::ScratchPath();
    const std::string path = dir + "Browse.tmp";
    TempDir = dir;
    fuzz::WriteFile(path, bytes);
    WalkList(path, bytes);

    ProgramName = "LUDRAKEN";
    LanguageCode = "CAT";
    const bool loaded = LoadFormText(
        "1,1\r\n\"d,1b\",1,0,0,0,0,0\r\n2,14,\"X\",3,0,0,0,1,1,\"\"\r\n1\r\n0,0," +
        std::to_string(top) + "," + std::to_string(left) + "," + std::to_string(bottom) + "," +
        std::to_string(right) + ",0,\"LINES_OF_THE_FILE\",0\r\n");
    FUZZ_CHECK(loaded && BrowseSpec(5, 1) == right, "the browse's form file");
    StartVirtualConsole();
    for (int s = 0; s < 5; ++s) {
        ColourTable[0][s] = static_cast<std::int16_t>(s + 1);
        ColourTable[1][s] = static_cast<std::int16_t>(8 + s);
    }
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column) {
            SetColours(static_cast<std::int16_t>((row + column) % 16),
                       static_cast<std::int16_t>(row % 8));
            MoveCursor(static_cast<std::int16_t>(row), static_cast<std::int16_t>(column));
            WriteText(std::string(1, static_cast<char>(33 + (row * 80 + column) % 200)));
        }
    for (int row = 1; row <= 25; ++row) before[row] = fuzz::ScreenRow(row);

    KeyCode ending = keys::kEsc;
    for (char byte : script) {
        const KeyCode key = PickKey(static_cast<std::uint8_t>(byte));
        QueueKeys({key});
        if (key == keys::kEnter || key == keys::kEsc) {
            ending = key;
            break;
        }
    }
    QueueKeys({keys::kEsc});
    // Each queued key reaches the browse only after a poll found none, so the
    // check runs before every key the browse waits for.
    PaceInput(true);
    SetIdleHook([](IdleReason why, std::int32_t) {
        if (why == IdleReason::kNoInput) CheckOpenBrowse();
    });
    std::int16_t result = 1;
    BrowseLookup(1, result);
    SetIdleHook(nullptr);
    PaceInput(false);
    FlushInput();

    FUZZ_CHECK(result == (ending == keys::kEnter ? 0 : -1), "result " + std::to_string(result));
    FUZZ_CHECK(!fuzz::FileExists(path), "the line file was left behind");
    for (int row = 1; row <= 25; ++row)
        FUZZ_CHECK(fuzz::ScreenRow(row) == before[row],
                   "row " + std::to_string(row) + " not restored");
    FUZZ_CHECK(WinDepth == 0, "a window left open");
    return 0;
}
