#include "app/ini_reader.h"

#include <cstdio>

#include "app/ascii_case.h"
#include "app/host_files.h"

namespace {

// Blanks are space characters only: tabs and other bytes are content.
Text TrimBlanks(const Text& text) {
    std::size_t first = text.find_first_not_of(' ');
    if (first == Text::npos) return {};
    std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// Reads the next line without its line end (LF, or CR LF). False at the end
// of the file when nothing was left to read. Lines of any length and bytes of
// any value, NUL included, are taken as they come.
bool ReadLine(std::FILE* file, Text& line) {
    line.clear();
    int c = std::getc(file);
    if (c == EOF) return false;
    while (c != EOF && c != '\n') {
        line.push_back(static_cast<char>(c));
        c = std::getc(file);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

}  // namespace

Text ReadIniValue(const Text& path, const Text& section, const Text& key) {
    std::FILE* file = OpenHostFile(path, "rb");
    if (file == nullptr) return {};

    const Text wanted_section = UpperAscii(TrimBlanks(section));
    const Text wanted_key = UpperAscii(TrimBlanks(key));
    bool in_section = false;
    Text value;
    Text line;
    while (ReadLine(file, line)) {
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
    std::fclose(file);

    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return value;
}
