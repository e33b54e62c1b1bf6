#include "app/ini_reader.h"

#include "app/ascii_case.h"
#include "app/safe_files.h"
#include "app/shutdown.h"

namespace {

// Blanks are space characters only: tabs and other bytes are content.
Text TrimBlanks(const Text& text) {
    std::size_t first = text.find_first_not_of(' ');
    if (first == Text::npos) return {};
    std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// Takes the next line of content from at, without its line end (LF, or CR
// LF). False at the end of the content when nothing was left to read. Bytes
// of any value, NUL included, are taken as they come.
bool ReadLine(const Text& content, std::size_t& at, Text& line) {
    if (at >= content.size()) return false;
    std::size_t end = content.find('\n', at);
    if (end == Text::npos) end = content.size();
    line.assign(content, at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

}  // namespace

Text ReadIniValue(const Text& path, const Text& section, const Text& key) {
    return IniValue(ReadIniFile(path), section, key);
}

Text ReadIniFile(const Text& path) {
    Text content;
    const ReadOutcome outcome = ReadBoundedFile(path, kMaxWholeFileBytes, content);
    // A settings file that is no file, or far larger than any, is a damaged
    // installation: going on with empty settings would hide it.
    if (RefusedWholeFile(outcome)) EndProgramWithMessage(RefusedFileMessage(path, outcome));
    if (outcome != ReadOutcome::kRead) return {};
    return content;
}

Text IniValue(const Text& content, const Text& section, const Text& key) {
    const Text wanted_section = UpperAscii(TrimBlanks(section));
    const Text wanted_key = UpperAscii(TrimBlanks(key));
    bool in_section = false;
    Text value;
    Text line;
    std::size_t at = 0;
    while (ReadLine(content, at, line)) {
        // The comment goes first, so a ";" inside quotes still starts one.
        std::size_t semicolon = line.find(';');
        if (semicolon != Text::npos) line.erase(semicolon);
        std::size_t start = line.find_first_not_of(' ');
        if (start == Text::npos) continue;
        line.erase(0, start);

        if (line[0] == '[') {
            // Only the first block of a section is searched.
            if (in_section) break;
            std::size_t close = line.find(']');
            Text name = line.substr(1, close == Text::npos ? Text::npos : close - 1);
            in_section = UpperAscii(TrimBlanks(name)) == wanted_section;
            continue;
        }
        if (!in_section) continue;
        std::size_t equals = line.find('=');
        if (equals == Text::npos) continue;
        Text name = line.substr(0, equals);
        name.erase(name.find_last_not_of(' ') + 1);
        if (UpperAscii(name) == wanted_key) {
            value = line.substr(equals + 1);
            break;
        }
    }

    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return value;
}
