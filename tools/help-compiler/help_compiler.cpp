// ludraken-helpc SOURCE.txt OUTPUT.HLP
//
// Compiles a help source into a help document for the built-in viewer: one
// fixed record of 80 bytes per line, code page 850, padded with blanks.
//
// The source is UTF-8 text, one document line per source line:
//   - A line whose first character is "#" is a comment and is left out.
//   - *text*   shows text highlighted   (switch byte 30 before and after)
//   - _text_   shows text underlined    (switch byte 31)
//   - |text|   shows text in reverse    (switch byte 16), used for key names
//   - A backslash takes the next character literally: \* \_ \| \\ \#.
// The switches take no place on the screen. The viewer starts every line
// with all of them off and shows at most 76 characters of a line, so each
// line must close what it opens and hold at most 76 visible characters, and
// the visible characters and switch bytes together must fit the 80-byte
// record. Highlight inside underline is refused because the viewer ignores
// the highlight switch there. Characters without a code page 850 form,
// control characters and tabs are refused. Any such fault stops the build
// with the source line named.
#include <cstdio>
#include <fstream>
#include <string>

#include "app/cp850.h"

namespace {

constexpr std::size_t kRecordBytes = 80;
constexpr std::size_t kVisibleWidth = 76;
constexpr char kHighlight = 30;
constexpr char kUnderline = 31;
constexpr char kReverse = 16;

struct Switch {
    char markup;
    char byte;
    const char* name;
    bool on = false;
};

// One source line (without its line end) as a record; false with a reason.
bool CompileLine(const std::string& line, std::string& record, std::string& reason) {
    Switch switches[] = {
        {'*', kHighlight, "highlight"}, {'_', kUnderline, "underline"}, {'|', kReverse, "reverse"}};
    Switch& underline = switches[1];
    record.clear();
    std::size_t visible = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
    for (std::size_t at = 0; at < line.size();) {
        char32_t code_point = 0;
        std::size_t taken = DecodeUtf8(bytes + at, line.size() - at, code_point);
        if (taken == 0 || code_point == 0xFFFD) {
            reason = "malformed UTF-8 at byte " + std::to_string(at + 1);
            return false;
        }
        at += taken;
        bool literal = false;
        if (code_point == '\\' && at < line.size()) {
            taken = DecodeUtf8(bytes + at, line.size() - at, code_point);
            if (taken == 0 || code_point == 0xFFFD) {
                reason = "malformed UTF-8 at byte " + std::to_string(at + 1);
                return false;
            }
            at += taken;
            literal = true;
        }
        Switch* markup = nullptr;
        for (Switch& s : switches)
            if (!literal && code_point == static_cast<char32_t>(s.markup)) markup = &s;
        if (markup != nullptr) {
            if (markup->byte == kHighlight && underline.on) {
                reason = "highlight inside underline (the viewer ignores it there)";
                return false;
            }
            markup->on = !markup->on;
            record += markup->byte;
            continue;
        }
        const std::uint8_t code = UnicodeToCp850(code_point);
        // Bytes below 32 are the viewer's switches or PC glyphs: never text.
        if (code < 32 || code == 127) {
            char text[64];
            std::snprintf(text, sizeof text,
                          "character U+%04lX has no printable code page 850 form",
                          static_cast<unsigned long>(code_point));
            reason = text;
            return false;
        }
        record += static_cast<char>(code);
        ++visible;
    }
    for (const Switch& s : switches) {
        if (s.on) {
            reason = std::string(s.name) + " opened with '" + s.markup + "' is not closed";
            return false;
        }
    }
    if (visible > kVisibleWidth) {
        reason = std::to_string(visible) + " characters, the viewer shows " +
                 std::to_string(kVisibleWidth);
        return false;
    }
    if (record.size() > kRecordBytes) {
        reason = "characters and switches take " + std::to_string(record.size()) +
                 " bytes, a record holds " + std::to_string(kRecordBytes);
        return false;
    }
    record.resize(kRecordBytes, ' ');
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: ludraken-helpc SOURCE.txt OUTPUT.HLP\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "ludraken-helpc: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string document, line, record, reason;
    int line_number = 0;
    bool failed = false;
    while (std::getline(in, line)) {
        ++line_number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '#') continue;
        if (!CompileLine(line, record, reason)) {
            std::fprintf(stderr, "%s:%d: %s\n", argv[1], line_number, reason.c_str());
            failed = true;
            continue;
        }
        document += record;
    }
    if (failed) return 1;
    // Written whole or not at all, so a failed build leaves no half document.
    const std::string temporary = std::string(argv[2]) + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << document;
        if (!out.flush()) {
            std::fprintf(stderr, "ludraken-helpc: cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), argv[2]) != 0) {
        std::fprintf(stderr, "ludraken-helpc: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
