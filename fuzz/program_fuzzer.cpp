// Property: the whole program, started on the virtual console over a small
// installation with one of its files damaged (replaced, overwritten in
// part, cut short or removed), and driven by any keys, either runs and ends
// when the operator leaves (no hang: after the keys, at most 40 Esc end
// it), or ends in order with a message; never a crash. Either way it writes
// nothing to the data files, the dictionaries, its form, language and help
// files or the configuration files, and closes every data file.
//
// Input: which file is damaged and how (a byte each), where (16 bits), the
// damage's length and bytes, then the keys: one byte per key (or mouse
// click) from the keys the program's screens know.
//
// Two functions of the program are replaced at link time (the linker's
// --wrap, see CMakeLists.txt): the virtual console's poll, which here hands
// out the next key whenever the program waits for one, as an operator who
// types only when asked; and the orderly end with a message, which closes
// the data files as the program does but returns here by an exception
// instead of ending the process.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/ini_reader.h"
#include "app/program.h"
#include "app/session_config.h"
#include "app/text_stack.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "console/virtual_console.h"
#include "data/data_files.h"
#include "forms/form_driver.h"
#include "fuzz_support.h"
#include "main/main_loop.h"

namespace fs = std::filesystem;

// ---- The replaced functions --------------------------------------------------

struct ProgramEnded {
    Text message;
};

bool RealVirtualPollInput(InputEvent& event) asm("__real__Z16VirtualPollInputR10InputEvent");
bool FeedingVirtualPollInput(InputEvent& event) asm("__wrap__Z16VirtualPollInputR10InputEvent");
bool RealPeekInput(InputEvent& event) asm("__real__Z9PeekInputR10InputEvent");
bool MarkedPeekInput(InputEvent& event) asm("__wrap__Z9PeekInputR10InputEvent");
[[noreturn]] void ReturningEndProgramWithMessage(const Text& message) asm(
    "__wrap__Z21EndProgramWithMessageRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE");

namespace {

constexpr int kEscapesAfterKeys = 40;

std::vector<InputEvent> script;
std::size_t next_event = 0;
int escapes_given = 0;
bool peeking = false;

InputEvent KeyEvent(KeyCode code) {
    InputEvent event;
    event.kind = InputEvent::kKey;
    const auto value = static_cast<std::uint16_t>(code);
    if (value < 256)
        event.character = static_cast<std::uint8_t>(value);
    else
        event.scan = static_cast<std::uint8_t>(value >> 8);
    return event;
}

}  // namespace

bool FeedingVirtualPollInput(InputEvent& event) {
    // A look at the keyboard in the middle of work finds only what was
    // typed before; keys are typed only when the program waits for one.
    if (!peeking && PendingInputCount() == 0) {
        if (next_event < script.size()) {
            QueueInput(script[next_event++]);
        } else {
            FUZZ_CHECK(escapes_given < kEscapesAfterKeys,
                       "the program did not end after its keys and " +
                           std::to_string(kEscapesAfterKeys) + " Esc");
            ++escapes_given;
            QueueInput(KeyEvent(keys::kEsc));
        }
    }
    return RealVirtualPollInput(event);
}

bool MarkedPeekInput(InputEvent& event) {
    peeking = true;
    const bool found = RealPeekInput(event);
    peeking = false;
    return found;
}

void ReturningEndProgramWithMessage(const Text& message) {
    std::int16_t status = 0;
    CloseDataFiles(status);
    throw ProgramEnded{message};
}

namespace {

// ---- The installation ------------------------------------------------------------

std::string Root() {
    return fuzz::ScratchPath() + "root/";
}

// path relative to the root -> bytes, as first made.
std::map<std::string, std::string> pristine;
std::string pristine_terminal_dir;

void Run(const std::string& command) {
    FUZZ_CHECK(std::system(command.c_str()) == 0, "failed: " + command);
}

// The table's records through the data tool's import.
void Import(const char* table, const std::string& csv) {
    const std::string file = fuzz::ScratchPath() + table + ".csv";
    fuzz::WriteFile(file, csv);
    Run("'" LUDRAKEN_DATA_TOOL "' import '" + Root() + "' " + table + " '" + file + "' >/dev/null");
    fs::remove(file);
}

// An installation made by the data tool, with an estate of two pages, one
// that shows its owner's name, one whose owner is missing, and an empty one;
// its terminal in Spanish, so that the language file is read.
void MakeInstallation() {
    Run("'" LUDRAKEN_DATA_TOOL "' init '" + Root() + "' >/dev/null");
    Run("'" LUDRAKEN_DATA_TOOL "' terminal '" + Root() + "TERM1' SPA >/dev/null");
    Import("owners", "code,name\n1,PRIMERA PROPIET\xC3\x80RIA\n2,SEGON\n");
    Import("estates",
           "code,owner,name,name_choice\n1,1,\"CARRER MAJOR, 1\",\n2,2,PLA\xC3\x87"
           "A NOVA,P\n3,9,SENSE PROPIETARI,P\n4,1,BUIDA,\n");
    Import("units", "estate,unit,name\n1,1,1r 1a\n1,2,1r 2a\n2,1,BAIXOS\n");
    std::string receipts = "estate,unit,date,series,amount,state\n";
    for (int n = 0; n < 42; ++n) {
        receipts += "1," + std::to_string(1 + n % 2) + "," + std::to_string(2020 + n / 6) + "-" +
                    std::to_string(10 + n % 3) + "-0" + std::to_string(1 + n % 9) + "," +
                    std::to_string(n % 4) + "," + std::to_string(n * 1234 - 9000) + ".5," +
                    (n % 5 == 0   ? "C"
                     : n % 3 == 0 ? "D"
                                  : "P") +
                    "\n";
    }
    receipts += "2,1,2024-02-29,1,100.00,P\n3,7,,0,-1.25,D\n";
    Import("receipts", receipts);
}

void TakePristine() {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Root())) {
        if (!entry.is_regular_file()) continue;
        const std::string name = entry.path().string().substr(Root().size());
        if (name.ends_with("-lock") || name.ends_with("-wal") || name.ends_with("-shm")) continue;
        pristine[name] = fuzz::ReadFile(entry.path().string());
    }
    pristine_terminal_dir = ReadIniValue(Root() + "TERM1/Sessio.ini", "Terminal", "Dir");
}

void RestorePristine() {
    fuzz::EmptyScratch();
    for (const auto& [name, bytes] : pristine) fuzz::WriteFile(Root() + name, bytes);
}

// The files the program may damage in turn, relative to the root; a data
// file listed with its dictionary is removed so that the dictionary is used.
const char* const kTargets[] = {
    nullptr,  // nothing damaged
    "FORMS/LUDRAKEN.JPN",
    "LOCALE/LUDRAKEN.LNG",
    "AJUDA/LUDRAKEN.HLP",
    "AJUDA/PAMBOLIX.HLP",
    "Vesk.ini",
    "TERM1/Sessio.ini",
    "TERM1/VeskTerm.ini",
    "TERM1/NUVCALC.TMP",
    "TERM1/WinPush.tmp",
    "TERM1/Browse.tmp",
    "DADES/PropietV.dat",
    "DADES/FinquesV.dat",
    "DADES/DepartaV.dat",
    "DADES/CobramV.dat",
    "ddf/PropietV.xdf",
    "ddf/FinquesV.xdf",
    "ddf/DepartaV.xdf",
    "ddf/CobramV.xdf",
};
constexpr std::size_t kTargetCount = sizeof kTargets / sizeof kTargets[0];

enum class Damage { kReplace, kOverwrite, kCut, kRemove };

// Damages the file. Returns the files the program may find changed
// afterwards: the damaged one, and a data file removed so that it is built
// again from its damaged dictionary.
std::vector<std::string> DamageFile(std::size_t target, Damage damage, std::uint16_t where,
                                    const std::string& bytes) {
    if (kTargets[target] == nullptr) return {};
    const std::string name = kTargets[target];
    const std::string path = Root() + name;
    std::string content = fuzz::ReadFile(path);
    std::vector<std::string> changed{name};
    if (name.starts_with("ddf/")) {
        changed.push_back("DADES/" + name.substr(4, name.size() - 8) + ".dat");
        fs::remove(Root() + changed.back());
    }
    switch (damage) {
        case Damage::kReplace:
            content = bytes;
            break;
        case Damage::kOverwrite: {
            // The 16-bit position is spread over the whole of a larger file.
            const std::size_t step = std::max<std::size_t>(1, content.size() / 4096);
            const std::size_t at = content.empty() ? 0 : where * step % content.size();
            content.resize(std::max(content.size(), at + bytes.size()));
            content.replace(at, bytes.size(), bytes);
            break;
        }
        case Damage::kCut:
            content.resize(content.empty() ? 0 : where % content.size());
            break;
        case Damage::kRemove:
            fs::remove(path);
            return changed;
    }
    fuzz::WriteFile(path, content);
    return changed;
}

// A terminal directory that leads out of the scratch directory would let
// the calculator write its tape there.
bool TerminalDirStaysInside() {
    const std::string dir = ReadIniValue(Root() + "TERM1/Sessio.ini", "Terminal", "Dir");
    if (dir.empty() || dir == pristine_terminal_dir) return true;
    return dir.find("..") == std::string::npos && dir[0] != '/' && dir[0] != '\\' &&
           dir.find(':') == std::string::npos;
}

std::vector<InputEvent> MakeScript(fuzz::InputReader& input) {
    static const KeyCode kKeys[] = {
        '1',
        '2',
        '3',
        '4',
        '9',
        '0',
        keys::kEnter,
        keys::kEnter,
        keys::kEsc,
        keys::kBackspace,
        keys::kTab,
        keys::kDelete,
        keys::kInsert,
        keys::kHome,
        keys::kEnd,
        keys::kLeft,
        keys::kRight,
        keys::kUp,
        keys::kDown,
        keys::kPgUp,
        keys::kPgDn,
        keys::kF1,
        keys::kF2,
        keys::kF4,
        keys::kF10,
        keys::kAltC,
        keys::kAltX,
        keys::kAltF,
        keys::kAltE,
        keys::kShiftTab,
        keys::kCtrlLeft,
        keys::kCtrlRight,
        keys::kCtrlHome,
        keys::kCtrlF4,
        keys::kAltF4,
        'F',
        'a',
        '+',
        '-',
        '*',
        '/',
        '=',
        '.',
        '%',
        'R',
        'C',
        ' ',
        3,
        '\xD5',
        'X',
    };
    constexpr std::size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];
    std::vector<InputEvent> events;
    while (!input.Empty()) {
        const std::uint8_t byte = input.Byte();
        if (byte >= 0xF8) {  // a click with the left or right button
            InputEvent move;
            move.kind = InputEvent::kMouseMove;
            move.row = static_cast<std::int16_t>(1 + input.Byte() % 25);
            move.column = static_cast<std::int16_t>(1 + input.Byte() % 80);
            InputEvent release = move;
            release.kind = InputEvent::kMouseRelease;
            release.button = static_cast<std::uint8_t>(1 + byte % 2);
            events.push_back(move);
            events.push_back(release);
        } else {
            events.push_back(KeyEvent(kKeys[byte % kKeyCount]));
        }
    }
    return events;
}

void SetUpOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    MakeInstallation();
    TakePristine();
    ::setenv("NUVROOT", Root().c_str(), 1);
    ::setenv("NUVTMP", (Root() + "TERM1/").c_str(), 1);
    ::setenv("NUVEXE", Root().c_str(), 1);
    ::setenv("TERM", (Root() + "TERM1").c_str(), 1);
    for (const char* name : {"WINDIR", "SYSTEMROOT", "HTTP_USER_AGENT", "HTTP_ACCEPT", "COMSPEC"})
        ::unsetenv(name);
}

// What a new process would start with, for the state the program keeps
// between calls.
void ResetProgramState() {
    LastKey = 0;
    TypeAhead.clear();
    InCalculator = InCalendar = 0;
    ExitKeysPressed.clear();
    ExitKeysReported.clear();
    ExitKeysSaved = 0;
    HiddenChar = 0;
    FieldChoices.clear();
    MouseState = 0;
    for (int n = 0; n < 256; ++n) PopText();
    SetDataEndHook(nullptr);
    SetIdleHook(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SetUpOnce();
    fuzz::InputReader input(data, size);
    const std::size_t target = input.Byte() % kTargetCount;
    const auto damage = static_cast<Damage>(input.Byte() % 4);
    const std::uint16_t where = input.Word();
    const std::string bytes = input.Bytes(input.Byte());
    script = MakeScript(input);
    next_event = 0;
    escapes_given = 0;

    RestorePristine();
    const std::vector<std::string> changed = DamageFile(target, damage, where, bytes);
    if (!TerminalDirStaysInside()) return 0;
    std::map<std::string, std::string> expected = pristine;
    for (const std::string& name : changed) expected.erase(name);

    const fs::path old_cwd = fs::current_path();
    StartVirtualConsole();
    ResetProgramState();
    bool ended_with_message = false;
    try {
        Text refusal;
        if (!PrepareSession(refusal)) {
            // Refused before the screen would be taken: its message is the end.
            FUZZ_CHECK(!refusal.empty(), "a refusal without a message");
            throw ProgramEnded{refusal};
        }
        StartUp();
        RunMainLoop();
        ShutDown();
    } catch (const ProgramEnded& end) {
        ended_with_message = true;
        FUZZ_CHECK(!end.message.empty(), "an end without a message");
    }
    fs::current_path(old_cwd);
    FUZZ_CHECK(FindFileSlot(kOwnersFile) <= 0 && FindFileSlot(kEstatesFile) <= 0 &&
                   FindFileSlot(kUnitsFile) <= 0 && FindFileSlot(kReceiptsFile) <= 0,
               "a data file left open");
    for (const auto& [name, bytes_then] : expected) {
        if (name.starts_with("TERM1/") && name != "TERM1/Sessio.ini" &&
            name != "TERM1/VeskTerm.ini")
            continue;  // the program's own temporary files
        FUZZ_CHECK(fuzz::ReadFile(Root() + name) == bytes_then,
                   name + " changed" + (ended_with_message ? " (ended with a message)" : ""));
    }
    return 0;
}
