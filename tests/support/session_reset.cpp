/*
 * Saves and puts back the process-wide state that tests can change. Capture copies the session
 * globals, the session's environment variables and the current directory into a SessionState.
 * Restore writes them back, then resets the number and date settings, the override of today's
 * date, the idle hooks and paced input to fixed values. Snapshot keeps one SessionState in a
 * function-local static, so the first call of either public function captures it. SnapshotSession
 * then captures again over it, and each ResetSession restores that same copy, which is why the
 * capture must happen before any test changes the state.
 */
#include "support/session_reset.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "app/language.h"
#include "app/program.h"
#include "app/session_config.h"
#include "console/colour_schemes.h"
#include "console/keyboard.h"
#include "console/text_helpers.h"
#include "console/virtual_console.h"
#include "format/dates.h"
#include "format/number_format.h"
#include "popups/today.h"
#include "support/idle_hooks.h"

namespace test_support {

namespace {

// The environment variables the session is loaded from.
const char* const kSessionVariables[] = {"NUVROOT", "NUVEXE", "NUVTMP"};

// One field for each global that Capture copies and Restore writes back; a global left out of
// either function, or missing here, is not reset between tests.
struct SessionState {
    // Must stay exactly the size of ColourTable, because both memcpy calls move sizeof ColourTable
    // bytes into or out of this array.
    std::int16_t colour_table[2][5];
    Text root_dir, exe_dir, temp_dir, menu_title, menu_name, menu_entry, menu_chain, operator_name;
    std::int16_t operator_type;
    Text terminal_dir, work_date, output_setting, language_code, run_environment;
    Text currency_general, currency_alternate, currency_current;
    Text program_name, language_file_name;
    std::int16_t last_key;

    Text exit_keys_pressed, exit_keys_reported, field_choices;
    std::int16_t hidden_char, exit_keys_saved;
    Text type_ahead;
    std::int16_t in_calculator, in_calendar, mouse_state;

    std::int16_t current_scheme;
    Text scheme_stack;
    std::int16_t win_depth, win_top, win_left, win_bottom, win_right;
    std::int16_t fold_accents;

    // Indexed like kSessionVariables; an empty optional records that the variable was unset, so
    // Restore can call unsetenv for it rather than set it to an empty value.
    std::optional<std::string> variables[std::size(kSessionVariables)];
    // Empty when current_path failed at capture, in which case Restore leaves the current
    // directory where it is.
    std::filesystem::path directory;
};

SessionState Capture() {
    SessionState s;
    std::memcpy(s.colour_table, ColourTable, sizeof ColourTable);
    s.root_dir = RootDir;
    s.exe_dir = ExeDir;
    s.temp_dir = TempDir;
    s.menu_title = MenuTitle;
    s.menu_name = MenuName;
    s.menu_entry = MenuEntry;
    s.menu_chain = MenuChain;
    s.operator_name = Operator;
    s.operator_type = OperatorType;
    s.terminal_dir = TerminalDir;
    s.work_date = WorkDate;
    s.output_setting = OutputSetting;
    s.language_code = LanguageCode;
    s.run_environment = RunEnvironment;
    s.currency_general = CurrencyGeneral;
    s.currency_alternate = CurrencyAlternate;
    s.currency_current = CurrencyCurrent;
    s.program_name = ProgramName;
    s.language_file_name = LanguageFileName;
    s.last_key = LastKey;

    s.exit_keys_pressed = ExitKeysPressed;
    s.exit_keys_reported = ExitKeysReported;
    s.field_choices = FieldChoices;
    s.hidden_char = HiddenChar;
    s.exit_keys_saved = ExitKeysSaved;
    s.type_ahead = TypeAhead;
    s.in_calculator = InCalculator;
    s.in_calendar = InCalendar;
    s.mouse_state = MouseState;

    s.current_scheme = CurrentScheme;
    s.scheme_stack = SchemeStack;
    s.win_depth = WinDepth;
    s.win_top = WinTop;
    s.win_left = WinLeft;
    s.win_bottom = WinBottom;
    s.win_right = WinRight;
    s.fold_accents = FoldAccents;

    for (std::size_t i = 0; i < std::size(kSessionVariables); ++i) {
        // The value is copied into a std::string at once, since the buffer getenv points to may be
        // changed by a later setenv.
        if (const char* value = std::getenv(kSessionVariables[i])) s.variables[i] = value;
    }
    // The error_code overload does not throw; on failure it returns an empty path, which Restore
    // then skips.
    std::error_code ignored;
    s.directory = std::filesystem::current_path(ignored);
    return s;
}

void Restore(const SessionState& s) {
    std::memcpy(ColourTable, s.colour_table, sizeof ColourTable);
    RootDir = s.root_dir;
    ExeDir = s.exe_dir;
    TempDir = s.temp_dir;
    MenuTitle = s.menu_title;
    MenuName = s.menu_name;
    MenuEntry = s.menu_entry;
    MenuChain = s.menu_chain;
    Operator = s.operator_name;
    OperatorType = s.operator_type;
    TerminalDir = s.terminal_dir;
    WorkDate = s.work_date;
    OutputSetting = s.output_setting;
    LanguageCode = s.language_code;
    RunEnvironment = s.run_environment;
    CurrencyGeneral = s.currency_general;
    CurrencyAlternate = s.currency_alternate;
    CurrencyCurrent = s.currency_current;
    ProgramName = s.program_name;
    LanguageFileName = s.language_file_name;
    LastKey = s.last_key;

    ExitKeysPressed = s.exit_keys_pressed;
    ExitKeysReported = s.exit_keys_reported;
    FieldChoices = s.field_choices;
    HiddenChar = s.hidden_char;
    ExitKeysSaved = s.exit_keys_saved;
    TypeAhead = s.type_ahead;
    InCalculator = s.in_calculator;
    InCalendar = s.in_calendar;
    MouseState = s.mouse_state;

    CurrentScheme = s.current_scheme;
    SchemeStack = s.scheme_stack;
    WinDepth = s.win_depth;
    WinTop = s.win_top;
    WinLeft = s.win_left;
    WinBottom = s.win_bottom;
    WinRight = s.win_right;
    FoldAccents = s.fold_accents;

    for (std::size_t i = 0; i < std::size(kSessionVariables); ++i) {
        // setenv with overwrite 1 replaces whatever a test set, and a variable absent at capture
        // is removed, so one test's variables never reach the next.
        if (s.variables[i])
            ::setenv(kSessionVariables[i], s.variables[i]->c_str(), 1);
        else
            ::unsetenv(kSessionVariables[i]);
    }
    std::error_code ignored;
    // A failure, such as the saved directory no longer existing, is ignored, and the current
    // directory stays unchanged.
    if (!s.directory.empty()) std::filesystem::current_path(s.directory, ignored);

    // These are not part of the snapshot; each is put back to a fixed default by its own module's
    // call, after the globals are restored.
    ResetNumberSettings();
    ResetDateSettings();
    SetTodayOverride("");
    OnKeyWait(nullptr);
    OnSleep(nullptr);
    PaceInput(false);
}

// Initialised by Capture on first use, so a ResetSession that runs before any SnapshotSession
// still restores the state as of that first call.
SessionState& Snapshot() {
    static SessionState snapshot = Capture();
    return snapshot;
}

}  // namespace

void SnapshotSession() {
    // Replaces the stored copy with a capture taken now; when this is the first call of Snapshot,
    // Capture runs twice in a row.
    Snapshot() = Capture();
}

void ResetSession() {
    // Restore only reads the snapshot, so every test starts from the same captured state, however
    // many tests ran before it.
    Restore(Snapshot());
}

}  // namespace test_support
