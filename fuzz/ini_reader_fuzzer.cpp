// Property: ReadIniValue gives, for any file and any section and key, what a
// plain second reading of the INI rules gives (comments from the first ";",
// blanks, headers, the first block of a section only, the first matching
// key, the quote rule); and a section written at the top of any file reads
// back as written (round trip). No crash, no hang.
//
// Input: the section asked for, a line feed, the key asked for, a line
// feed, then the file's bytes.
#include <algorithm>
#include <string>
#include <vector>

#include "app/ini_reader.h"
#include "fuzz_support.h"

namespace {

std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string TrimSpaces(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The rules read once more, line by line from a text already in memory.
std::string ReferenceValue(const std::string& content, const std::string& section,
                           const std::string& key) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        std::string line = content.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    const std::string wanted_section = Upper(TrimSpaces(section));
    const std::string wanted_key = Upper(TrimSpaces(key));
    bool found_section = false;
    std::string value;
    for (std::string line : lines) {
        line = line.substr(0, line.find(';'));
        const std::size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        line = line.substr(first);
        if (line[0] == '[') {
            if (found_section) break;
            const std::size_t close = line.find(']');
            const std::string name =
                close == std::string::npos ? line.substr(1) : line.substr(1, close - 1);
            found_section = Upper(TrimSpaces(name)) == wanted_section;
            continue;
        }
        if (!found_section) continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string name = line.substr(0, equals);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        if (Upper(name) == wanted_key) {
            value = line.substr(equals + 1);
            break;
        }
    }
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return value;
}

// text without the bytes a written name or value cannot hold.
std::string Without(std::string text, const std::string& bytes) {
    std::string kept;
    for (char c : text)
        if (bytes.find(c) == std::string::npos) kept.push_back(c);
    return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputReader input(data, size);
    const std::string section = input.Line();
    const std::string key = input.Line();
    const std::string content = input.Rest();
    const std::string path = fuzz::ScratchPath() + "Fuzz.ini";

    fuzz::WriteFile(path, content);
    const std::string value = ReadIniValue(path, section, key);
    FUZZ_CHECK(value == ReferenceValue(content, section, key), "value: [" + value + "]");
    FUZZ_CHECK(value.find('\n') == std::string::npos, "a value never spans lines");

    // A section written first wins over anything the file holds: its name
    // without "]" and ";", its key neither a header nor holding "=", its
    // value on one line and without a comment.
    const std::string written_section = TrimSpaces(Without(section, "];\r\n"));
    std::string written_key = Without(key, "=;\r\n");
    written_key = TrimSpaces(
        written_key.substr(std::min(written_key.find_first_not_of("[ "), written_key.size())));
    std::string written_value = Without(key + section, ";\r\n");
    fuzz::WriteFile(path, "[" + written_section + "]\r\n" + written_key + "=" + written_value +
                              "\r\n" + content);
    if (written_value.size() >= 2 && written_value.front() == '"' && written_value.back() == '"')
        written_value = written_value.substr(1, written_value.size() - 2);
    const std::string read_back = ReadIniValue(path, " " + written_section + " ", written_key);
    FUZZ_CHECK(read_back == written_value, "read back: [" + read_back + "]");
    return 0;
}
