// The real terminal: taking it over and giving it back, the signal handlers
// that always give it back, reading input bytes, and sending screen updates
// when the program waits for input.
#include "console/console.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/language.h"
#include "app/shutdown.h"
#include "console/console_devices.h"
#include "console/screen_grid.h"
#include "console/terminal_caps.h"
#include "console/terminal_input.h"
#include "console/terminal_output.h"

namespace {

constexpr int kInputFd = 0;
constexpr int kOutputFd = 1;
// How long a lone Esc waits for the rest of an escape sequence.
constexpr long kEscapeDelayMs = 25;
// How long PollInput waits for input when there is none. Input (and a
// resize signal) ends the wait at once, so this only sets how often an idle
// program wakes up; the callers poll again at once.
constexpr int kIdleWaitMs = 100;

bool started = false;
bool raw_mode = false;
termios saved_modes{};
TerminalDescription description;
ShownScreen shown;
std::string pending_raw;
std::string input;
long long input_arrival_ms = 0;
int terminal_rows = kScreenRows;
int terminal_columns = kScreenColumns;
bool notice_shown = false;
// Whether the terminal may still be asked to grow: once, at start-up.
bool may_ask_resize = false;
Text notice_too_small = "Finestra massa petita: ";
Text notice_size_needed = "Cal una finestra de 80 x 25 com a m\xA1nim.";
volatile sig_atomic_t resized = 0;

// The bytes that give the terminal back, ready for a signal handler.
char restore_bytes[256];
std::size_t restore_length = 0;

constexpr int kExitSignals[] = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                SIGABRT, SIGBUS,  SIGFPE, SIGILL};

long long NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void WriteAll(const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(kOutputFd, bytes, length);
        if (written > 0) {
            bytes += written;
            length -= static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EAGAIN) {
            pollfd wait{kOutputFd, POLLOUT, 0};
            ::poll(&wait, 1, 100);
        } else if (!(written < 0 && errno == EINTR)) {
            return;  // the terminal is gone
        }
    }
}

void PrepareRestoreBytes() {
    const std::string restore = GiveBackSequence(description.output, description.leave_screen);
    restore_length = std::min(restore.size(), sizeof restore_bytes);
    std::memcpy(restore_bytes, restore.data(), restore_length);
}

void EnterTerminal() {
    if (::isatty(kInputFd) && ::tcgetattr(kInputFd, &saved_modes) == 0) {
        termios raw = saved_modes;
        raw.c_iflag &=
            ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | BRKINT | ISTRIP | INPCK);
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        raw_mode = ::tcsetattr(kInputFd, TCSANOW, &raw) == 0;
    }
    const std::string enter = TakeOverSequence(description.enter_screen);
    WriteAll(enter.data(), enter.size());
    shown = ShownScreen{};
    notice_shown = false;
    resized = 1;  // read the size before the first update
}

void LeaveTerminal() {
    WriteAll(restore_bytes, restore_length);
    if (raw_mode) ::tcsetattr(kInputFd, TCSANOW, &saved_modes);
    raw_mode = false;
}

void OnExitSignal(int signal_number) {
    // Only async-signal-safe calls: write, tcsetattr, signal, raise.
    if (restore_length > 0) {
        ssize_t ignored = ::write(kOutputFd, restore_bytes, restore_length);
        (void)ignored;
    }
    if (raw_mode) ::tcsetattr(kInputFd, TCSANOW, &saved_modes);
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

void OnResize(int) {
    resized = 1;
}

// While a command runs in the foreground, Ctrl+C and Ctrl+\ reach the whole
// process group: they are meant for the command, not for the program waiting
// for it. Caught with a handler that does nothing (not ignored), so that the
// command, which gets default dispositions at exec, can still be interrupted.
void OnSignalForCommand(int) {}

void HoldInterruptsForCommand() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = OnSignalForCommand;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGQUIT, &action, nullptr);
}

void InstallSignalHandlers() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = OnExitSignal;
    action.sa_flags = SA_RESETHAND;
    for (int signal_number : kExitSignals) ::sigaction(signal_number, &action, nullptr);
    struct sigaction resize {};
    sigemptyset(&resize.sa_mask);
    resize.sa_handler = OnResize;
    resize.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &resize, nullptr);
}

void RemoveSignalHandlers() {
    for (int signal_number : kExitSignals) ::signal(signal_number, SIG_DFL);
    ::signal(SIGWINCH, SIG_DFL);
}

void ReadTerminalSize() {
    winsize size{};
    if (::ioctl(kOutputFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        terminal_rows = size.ws_row;
        terminal_columns = size.ws_col;
    }
}

// After a resize signal: the new size, and the whole screen (or the notice)
// to be drawn again, since a resize may have garbled what was shown.
void TakeResize() {
    if (!resized) return;
    resized = 0;
    ReadTerminalSize();
    shown.valid = false;
    notice_shown = false;
}

// While the terminal is smaller than the screen a notice stands in its
// place.
bool ScreenHidden() {
    TakeResize();
    return terminal_rows < kScreenRows || terminal_columns < kScreenColumns;
}

// Appends whatever input is waiting, waiting up to wait_ms for the first
// byte. True when something arrived.
//
// Input that reaches its end or fails means the terminal has gone (a
// hang-up that SIGHUP did not report: nohup, a shell that ignores it, a
// program started in another session). No key can ever come again, so the
// program ends in order there, its data files closed and nothing written to
// them, instead of waking for ever with its files held.
bool ReadInput(int wait_ms) {
    pollfd ready{kInputFd, POLLIN, 0};
    if (::poll(&ready, 1, wait_ms) <= 0) return false;
    char bytes[4096];
    const ssize_t count = ::read(kInputFd, bytes, sizeof bytes);
    if (count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN))
        EndProgramWithMessage(TranslateText("L'entrada del terminal s'ha acabat"));
    if (count < 0) return false;
    input.append(bytes, static_cast<std::size_t>(count));
    input_arrival_ms = NowMs();
    return true;
}

// Takes the next event out of the input buffer. False when the buffer is
// empty or holds only the start of a sequence still arriving. While the
// window is too small the operator sees the notice, not the screen: keys
// and mouse events are dropped then, so that nothing acts on a screen
// nobody can see.
bool TakeEvent(InputEvent& event) {
    while (!input.empty()) {
        const bool at_end = NowMs() - input_arrival_ms >= kEscapeDelayMs;
        const std::size_t used = DecodeTerminalInput(
            reinterpret_cast<const unsigned char*>(input.data()), input.size(), at_end, event);
        if (used == 0) return false;
        input.erase(0, used);
        if (event.kind != InputEvent::kNone && !ScreenHidden()) return true;
    }
    return false;
}

}  // namespace

void StartConsole() {
    if (started || CurrentConsoleDevice() == ConsoleDevice::kVirtual) return;
    started = true;
    // A program that ends on an error gives the terminal back before it
    // prints why.
    AtProgramEnd(EndConsole);
    if (!::isatty(kOutputFd)) return;  // no terminal: the in-memory screen only
    description = DescribeTerminal(kOutputFd);
    PrepareRestoreBytes();
    InstallSignalHandlers();
    static bool exit_hook = false;
    if (!exit_hook) {
        std::atexit(EndConsole);
        exit_hook = true;
    }
    EnterTerminal();
    may_ask_resize = true;
    SetConsoleDevice(ConsoleDevice::kTerminal);
}

void EndConsole() {
    if (!started) return;
    started = false;
    if (CurrentConsoleDevice() != ConsoleDevice::kTerminal) return;
    LeaveTerminal();
    RemoveSignalHandlers();
    SetConsoleDevice(ConsoleDevice::kMemory);
}

void SuspendConsole() {
    if (CurrentConsoleDevice() != ConsoleDevice::kTerminal) return;
    LeaveTerminal();
    HoldInterruptsForCommand();
}

void ResumeConsole() {
    if (CurrentConsoleDevice() != ConsoleDevice::kTerminal) return;
    InstallSignalHandlers();
    EnterTerminal();
    TerminalFlushOutput();
}

void TerminalFlushOutput() {
    std::string out;
    out.swap(pending_raw);
    if (ScreenHidden()) {
        if (may_ask_resize) out += ResizeRequest(terminal_rows, terminal_columns);
        if (!notice_shown)
            RenderSizeNotice(terminal_rows, terminal_columns, notice_too_small, notice_size_needed,
                             shown, out);
        notice_shown = true;
    } else {
        notice_shown = false;
        RenderScreenUpdate(Screen(), description.output, shown, out);
    }
    if (!out.empty()) WriteAll(out.data(), out.size());
    may_ask_resize = false;
}

bool TerminalPollInput(InputEvent& event) {
    ReadInput(0);
    if (TakeEvent(event)) return true;
    // Nothing to deliver: the program waits, so the screen is brought up to
    // date, then a short wait for input (shorter while the rest of an escape
    // sequence may still come).
    BeforeInputWait();
    TerminalFlushOutput();
    const long long waited = NowMs() - input_arrival_ms;
    const int wait_ms =
        input.empty() ? kIdleWaitMs : static_cast<int>(std::max(0LL, kEscapeDelayMs - waited));
    ReadInput(wait_ms);
    return TakeEvent(event);
}

bool TerminalPeekInput(InputEvent& event) {
    ReadInput(0);
    return TakeEvent(event);
}

void TerminalFlushInput() {
    while (ReadInput(0)) {
    }
    input.clear();
}

void TerminalBeep() {
    pending_raw += '\a';
}

void SetSizeNoticeTexts(const Text& too_small, const Text& size_needed) {
    notice_too_small = too_small;
    notice_size_needed = size_needed;
}

void TerminalSendRaw(const std::string& bytes) {
    pending_raw += bytes;
}
