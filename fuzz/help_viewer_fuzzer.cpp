// Property: the built-in help viewer shows any help document under any keys
// without a crash, and ends on Esc (no hang: after the keys, a few Esc
// always close it, the suite's help opened with F1 included). While it
// waits for a key, nothing outside its window has changed, its double frame
// is whole (no line of the document runs over it) and no colour switch byte
// (16, 30, 31) shows as a character. When it has closed, the screen is
// exactly as before (the window round trip).
//
// Input: a count n, then n key bytes (each picks a key of the viewer, or
// one that it ignores), then the document's bytes, which serve as both the
// program's help and the suite's.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "app/session_config.h"
#include "console/colour_schemes.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "console/virtual_console.h"
#include "fuzz_support.h"

namespace {

constexpr int kTop = 4, kBottom = 22;  // the viewer's window on a 25-row screen

std::array<std::string, 26> before;

void CheckOpenViewer() {
    for (int row = 1; row <= 25; ++row)
        if (row < kTop || row > kBottom)
            FUZZ_CHECK(fuzz::ScreenRow(row) == before[row],
                       "row " + std::to_string(row) + " changed");
    const std::string top = ScreenRowText(kTop), bottom = ScreenRowText(kBottom);
    FUZZ_CHECK(top == "\xC9" + std::string(78, '\xCD') + "\xBB", "top frame: " + top);
    FUZZ_CHECK(bottom == "\xC8" + std::string(78, '\xCD') + "\xBC", "bottom frame: " + bottom);
    for (int row = kTop + 1; row < kBottom; ++row) {
        const std::string cells = ScreenRowText(static_cast<std::int16_t>(row));
        FUZZ_CHECK(cells[0] == '\xBA' && cells[79] == '\xBA',
                   "side frame on row " + std::to_string(row));
        FUZZ_CHECK(cells.find_first_of(std::string{'\x10', '\x1E', '\x1F'}) == std::string::npos,
                   "a colour switch shown on row " + std::to_string(row));
    }
}

KeyCode PickKey(std::uint8_t byte) {
    static const KeyCode kKeys[] = {keys::kDown, keys::kUp,  keys::kPgDn, keys::kPgUp,
                                    keys::kHome, keys::kEnd, keys::kF1,   keys::kEsc,
                                    keys::kLeft, 'a',        keys::kEnter};
    constexpr std::size_t kCount = sizeof kKeys / sizeof kKeys[0];
    // Mostly the moves; Esc and F1 only now and then.
    return kKeys[byte % kCount];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputReader input(data, size);
    const std::size_t key_count = input.Byte();
    const std::string script = input.Bytes(key_count);
    const std::string document = input.Rest();

    const std::string dir = fuzz::ScratchPath();
    fuzz::WriteFile(dir + "AJUDA/LUDRAKEN.HLP", document);
    fuzz::WriteFile(dir + "AJUDA/PAMBOLIX.HLP", document);
    // The viewer reads AJUDA\<topic>.HLP from the current directory, which
    // the program makes the installation root.
    const std::filesystem::path old_cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    TempDir = dir;
    RunEnvironment = "DOS";
    StartVirtualConsole();
    for (int s = 0; s < 5; ++s) {
        ColourTable[0][s] = static_cast<std::int16_t>(s + 1);
        ColourTable[1][s] = static_cast<std::int16_t>(8 + s);
    }
    // Every cell different, so that a cell restored to the wrong place shows.
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            SetColours(static_cast<std::int16_t>((row + column) % 16),
                       static_cast<std::int16_t>(row % 8));
            MoveCursor(static_cast<std::int16_t>(row), static_cast<std::int16_t>(column));
            WriteText(std::string(1, static_cast<char>(33 + (row * 80 + column) % 200)));
        }
    }
    for (int row = 1; row <= 25; ++row) before[row] = fuzz::ScreenRow(row);

    for (char byte : script) QueueKeys({PickKey(static_cast<std::uint8_t>(byte))});
    QueueKeys({keys::kEsc, keys::kEsc});
    // Each queued key reaches the viewer only after a poll found none, so the
    // check runs before every key the viewer waits for.
    PaceInput(true);
    SetIdleHook([](IdleReason why, std::int32_t) {
        if (why == IdleReason::kNoInput) CheckOpenViewer();
    });
    ShowHelp("LUDRAKEN");
    SetIdleHook(nullptr);
    PaceInput(false);

    for (int row = 1; row <= 25; ++row)
        FUZZ_CHECK(fuzz::ScreenRow(row) == before[row],
                   "row " + std::to_string(row) + " not restored");
    FUZZ_CHECK(WinDepth == 0, "a window left open");
    std::filesystem::current_path(old_cwd);
    return 0;
}
