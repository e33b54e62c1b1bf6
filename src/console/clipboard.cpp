// The clipboard: the desktop's through its command-line tools when one is
// reachable, else one kept in the process (and, on a terminal, offered to
// the terminal's own clipboard through OSC 52).
#include "console/console.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/cp850.h"
#include "console/console_devices.h"
#include "console/screen_grid.h"

namespace {

Text process_clipboard;

bool HasVariable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

bool ToolExists(const std::string& tool) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::string directories = path;
    std::size_t start = 0;
    while (start <= directories.size()) {
        std::size_t end = directories.find(':', start);
        if (end == std::string::npos) end = directories.size();
        std::string directory = directories.substr(start, end - start);
        if (directory.empty()) directory = ".";
        if (::access((directory + "/" + tool).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

struct ClipboardTool {
    const char* copy;   // reads the text on its standard input
    const char* paste;  // writes the text on its standard output
};

// The desktop clipboard tool to use, or nullptr. Only on a terminal: the
// virtual console and the headless screen keep their clipboard to themselves.
const ClipboardTool* DesktopTool() {
    static const ClipboardTool wayland{"wl-copy", "wl-paste --no-newline"};
    static const ClipboardTool xclip{"xclip -selection clipboard -in",
                                     "xclip -selection clipboard -out"};
    static const ClipboardTool xsel{"xsel --clipboard --input", "xsel --clipboard --output"};
    if (CurrentConsoleDevice() != ConsoleDevice::kTerminal) return nullptr;
    if (HasVariable("WAYLAND_DISPLAY") && ToolExists("wl-copy") && ToolExists("wl-paste"))
        return &wayland;
    if (HasVariable("DISPLAY")) {
        if (ToolExists("xclip")) return &xclip;
        if (ToolExists("xsel")) return &xsel;
    }
    return nullptr;
}

void AppendBase64(std::string& out, const std::string& bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned value = (static_cast<unsigned char>(bytes[i]) << 16) |
                               (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                               static_cast<unsigned char>(bytes[i + 2]);
        out += kDigits[(value >> 18) & 63];
        out += kDigits[(value >> 12) & 63];
        out += kDigits[(value >> 6) & 63];
        out += kDigits[value & 63];
    }
    if (i < bytes.size()) {
        unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kDigits[(value >> 18) & 63];
        out += kDigits[(value >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(value >> 6) & 63] : '=';
        out += '=';
    }
}

void DropTrailingLineEnd(Text& text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
}

}  // namespace

void ResetProcessClipboard() {
    process_clipboard.clear();
}

Text GetClipboardText() {
    if (const ClipboardTool* tool = DesktopTool()) {
        const std::string command = std::string(tool->paste) + " 2>/dev/null";
        if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
            std::string utf8;
            char buffer[4096];
            std::size_t count;
            while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
                utf8.append(buffer, count);
            const int status = ::pclose(pipe);
            if (status == 0) {
                Text text = Utf8ToCp850(utf8);
                DropTrailingLineEnd(text);
                return text;
            }
        }
    }
    return process_clipboard;
}

void SetClipboardText(const Text& text) {
    process_clipboard = text;
    const std::string utf8 = Cp850ToUtf8(text);
    if (const ClipboardTool* tool = DesktopTool()) {
        // The tools may stay behind to serve the selection: keep them off the
        // terminal.
        const std::string command = std::string(tool->copy) + " >/dev/null 2>&1";
        if (std::FILE* pipe = ::popen(command.c_str(), "w")) {
            // A tool that ends without reading everything must not end the
            // program (SIGPIPE) with the terminal still taken over.
            struct sigaction ignore {
            }, previous{};
            sigemptyset(&ignore.sa_mask);
            ignore.sa_handler = SIG_IGN;
            ::sigaction(SIGPIPE, &ignore, &previous);
            const bool written = std::fwrite(utf8.data(), 1, utf8.size(), pipe) == utf8.size();
            const bool closed = ::pclose(pipe) == 0;
            ::sigaction(SIGPIPE, &previous, nullptr);
            if (written && closed) return;
        }
    }
    if (CurrentConsoleDevice() == ConsoleDevice::kTerminal) {
        std::string sequence = "\x1b]52;c;";
        AppendBase64(sequence, utf8);
        sequence += '\a';
        TerminalSendRaw(sequence);
    }
}
