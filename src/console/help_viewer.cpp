// Help: the launcher under "WIN", elsewhere the built-in viewer over
// AJUDA\<language>\<topic>.HLP, or AJUDA\<topic>.HLP when the session's
// language has no document of its own.
//
// A help document is a file of fixed records of ScreenColumns bytes, one
// per line, blank padded. Inside a line the bytes 30 (highlight), 31
// (underline) and 16 (reverse) switch a colour scheme on and, the next
// time, back to normal; they take no place on the screen. At most 76
// characters of a line are shown, from the second column of the window.
//
// A document is read whole, so only a regular file of at most
// kMaxWholeFileBytes (app/safe_files.h) is shown; anything else gets a
// message box instead.

#include <algorithm>
#include <string>

#include "app/safe_files.h"
#include "app/session_config.h"
#include "console/colour_schemes.h"
#include "console/console.h"
#include "console/help_launcher.h"
#include "console/keyboard.h"
#include "console/message_box.h"
#include "console/window_stack.h"

namespace {

constexpr std::size_t kLineWidth = 76;
constexpr char kHighlight = 30;
constexpr char kUnderline = 31;
constexpr char kReverse = 16;
const char* const kSuiteTopic = "PAMBOLIX";

struct Document {
    std::string bytes;
    long record = 80;  // bytes per line
    long lines = 0;
};

// A record past the end, or the missing part of a short last record, reads
// as zero bytes, which show as empty cells.
std::string Record(const Document& doc, long n) {
    std::string record(static_cast<std::size_t>(doc.record), '\0');
    long start = (n - 1) * doc.record;
    long size = static_cast<long>(doc.bytes.size());
    if (n >= 1 && start < size)
        record.replace(0, static_cast<std::size_t>(std::min(doc.record, size - start)), doc.bytes,
                       static_cast<std::size_t>(start),
                       static_cast<std::size_t>(std::min(doc.record, size - start)));
    return record;
}

void ShowLine(const Document& doc, long n, long window_row) {
    SetColourScheme("n");
    const std::string record = Record(doc, n);
    LocateInWindow(static_cast<std::int16_t>(window_row), 2);
    if (record.find_first_of(std::string{kHighlight, kUnderline, kReverse}) == std::string::npos) {
        WriteText(record.substr(0, kLineWidth));
        NewLine();
        return;
    }
    bool highlight = false, underline = false, reverse = false;
    std::size_t written = 0;
    for (char byte : record) {
        if (byte == kHighlight) {
            if (underline) continue;
            highlight = !highlight;
            SetColourScheme(highlight ? "h" : "n");
        } else if (byte == kUnderline) {
            underline = !underline;
            SetColourScheme(underline ? "u" : "n");
        } else if (byte == kReverse) {
            reverse = !reverse;
            SetColourScheme(reverse ? "r" : "n");
        } else if (written < kLineWidth) {
            WriteText(std::string(1, byte));
            ++written;
        }
    }
}

// The text area: the inside of the window, rows 1..page.
void ScrollText(long page, long count) {
    ScrollRect(static_cast<std::int16_t>(WinTop + 1), static_cast<std::int16_t>(WinLeft + 1),
               static_cast<std::int16_t>(WinTop + page), static_cast<std::int16_t>(WinRight - 1),
               static_cast<std::int16_t>(count));
}

void ShowLines(const Document& doc, long first, long page) {
    for (long k = 1; k <= page; ++k) ShowLine(doc, first + k - 1, k);
}

// The session's language code as a folder name: its letters and digits, or
// nothing for a blank code or one that could name another folder.
Text LanguageFolder() {
    Text code = LanguageCode;
    code.erase(code.find_last_not_of(' ') + 1);
    for (char c : code) {
        const bool plain =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!plain) return {};
    }
    return code;
}

// The topic's document in the session's language, AJUDA\<code>\<topic>.HLP,
// else the one in AJUDA\ itself (Catalan, which every language falls back
// to). A missing file, or a help folder that cannot be read, is an empty
// document. No file is created: an empty document left in the help folder
// would only hide that the topic has no help. The outcome of the read, with
// path naming the file read (or refused).
ReadOutcome ReadHelpDocument(const Text& topic, Text& path, std::string& bytes) {
    const Text language = LanguageFolder();
    if (!language.empty()) {
        path = "AJUDA\\" + language + "\\" + topic + ".HLP";
        const ReadOutcome outcome = ReadBoundedFile(path, kMaxWholeFileBytes, bytes);
        if (outcome == ReadOutcome::kRead || RefusedWholeFile(outcome)) return outcome;
    }
    path = "AJUDA\\" + topic + ".HLP";
    return ReadBoundedFile(path, kMaxWholeFileBytes, bytes);
}

// Keys come straight from the console: no hot keys and no mouse here.
std::int16_t NextKey() {
    InputEvent event;
    while (true) {
        if (!PollInput(event) || event.kind != InputEvent::kKey) continue;
        if (event.character != 0) return event.character;
        if (event.scan != 0) return static_cast<std::int16_t>(event.scan * 256);
    }
}

// A help file that is not a document the viewer can hold: a box says so
// until a key is pressed.
void RefuseHelpFile(const Text& path, ReadOutcome outcome) {
    Text message = RefusedFileMessage(path, outcome);
    ShowMessageBox(12, message);
    Beep();
    NextKey();
    CloseWindow();
}

void ShowHelpViewer(const Text& topic) {
    Document doc;
    doc.record = std::max<long>(ScreenColumns(), 1);
    Text path;
    const ReadOutcome outcome = ReadHelpDocument(topic, path, doc.bytes);
    if (RefusedWholeFile(outcome)) return RefuseHelpFile(path, outcome);
    doc.lines = (static_cast<long>(doc.bytes.size()) + doc.record / 2) / doc.record;

    SetColourScheme("+h");
    OpenWindow(4, 1, static_cast<std::int16_t>(ScreenRows() - 3), ScreenColumns());
    DrawWindowFrame(2);
    SetColourScheme("n");

    const long page = ScreenRows() - 8;
    const long n = doc.lines;
    ShowLines(doc, 1, page);
    long next = page + 1;  // the line after the last one shown

    for (bool done = false; !done;) {
        switch (NextKey()) {
            case keys::kF1:
                if (topic != kSuiteTopic) ShowHelp(kSuiteTopic);
                break;
            case keys::kDown:
                if (next <= n) {
                    ScrollText(page, 1);
                    ShowLine(doc, next, page);
                    ++next;
                }
                break;
            case keys::kUp:
                if (next - page > 1) {
                    --next;
                    ScrollText(page, -1);
                    ShowLine(doc, next - page, 1);
                }
                break;
            case keys::kPgDn:
                if (next <= n) {
                    ScrollText(page, page);
                    if (next + page - 1 > n) next = n - page + 1;
                    ShowLines(doc, next, page);
                    next += page;
                }
                break;
            case keys::kPgUp:
                if (next - page > 1) {
                    ScrollText(page, -page);
                    if (next - 2 * page < 1) next = 2 * page;
                    ShowLines(doc, next - 2 * page + 1, page);
                    next = next - page + 1;
                }
                break;
            case keys::kHome:
                if (next - page > 1) {
                    ScrollText(page, -page);
                    ShowLines(doc, 1, page);
                    next = page + 1;
                }
                break;
            case keys::kEnd:
                if (next <= n) {
                    ScrollText(page, page);
                    ShowLines(doc, n - page + 1, page);
                    next = n + 1;
                }
                break;
            case keys::kEsc:
                done = true;
                break;
            default:
                break;
        }
    }
    CloseWindow();
    SetColourScheme("-");
}

}  // namespace

void ShowHelp(const Text& topic) {
    if (RunEnvironment == "WIN") {
        RunHelpLauncher(topic);
        return;
    }
    ShowHelpViewer(topic);
}
