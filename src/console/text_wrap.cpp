// Word wrap and alignment behind the message boxes.
//
// Lines are cut at blanks; control characters (codes below 32, colour
// switches of the caller) take no room, so a line of width w may hold more
// than w bytes. Positions below are 1-based, as in the text of the lines.
#include "console/message_box.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// The byte at 1-based position, 0 outside the text.
unsigned char At(const Text& text, long position) {
    if (position < 1 || position > static_cast<long>(text.size())) return 0;
    return static_cast<unsigned char>(text[static_cast<std::size_t>(position - 1)]);
}

bool Inside(const Text& text, long position) {
    return position >= 1 && position <= static_cast<long>(text.size());
}
bool AboveBlank(const Text& text, long position) {
    return At(text, position) > ' ';
}
bool IsControl(const Text& text, long position) {
    return Inside(text, position) && At(text, position) < ' ';
}

// Spreads blanks one by one over the gaps of the line, left to right and
// round again, until it is target long. The search starts after the indent.
void Justify(Text& line, long target, long first) {
    long e = first;
    long f = 2;
    while (static_cast<long>(line.size()) < target) {
        std::size_t next = line.find(' ', static_cast<std::size_t>(e + f - 1));
        if (next == Text::npos) next = line.find(' ', static_cast<std::size_t>(first - 1));
        if (next == Text::npos) return;  // no gap at all: nothing to spread
        e = static_cast<long>(next) + 1;
        line.insert(next, 1, ' ');
        f = 2;
        while (At(line, e + f) == ' ') ++f;
    }
}

}  // namespace

void WrapText(Text& text, std::int16_t indent, std::int16_t width, const Text& alignment) {
    char letter = alignment.empty() ? '\0' : alignment[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    const long length = static_cast<long>(text.size());
    const long hang = std::abs(static_cast<long>(indent));

    Text result;
    long ind = indent > 0 ? indent : 0;
    long c = 1;
    while (c <= length) {
        // Room for the line; at least one character, so that an indent as
        // wide as the line cannot stop the text from advancing.
        long j = std::max(static_cast<long>(width) - ind, 1L);
        long taken = 0;
        while (taken < j && c + taken <= length) {
            if (IsControl(text, c + taken)) ++j;
            ++taken;
        }
        if (taken > 0 && AboveBlank(text, c + taken - 1)) {
            while (IsControl(text, c + taken)) {
                ++taken;
                ++j;
            }
        }
        long k = j;
        // Ending inside a word: end before it instead. Control characters
        // that leave the line no longer count towards its room.
        if (AboveBlank(text, c + k)) {
            while (AboveBlank(text, c + k) && k > 0) {
                --k;
                if (IsControl(text, c + k)) --j;
            }
        }
        if ((c + k > length || IsControl(text, c + k)) && k > 0) {
            while (k > 0 && At(text, c + k - 1) == ' ') --k;
        }
        if (k < 1) k = j;  // one word longer than the line: cut it

        Text line(static_cast<std::size_t>(ind), ' ');
        line += text.substr(static_cast<std::size_t>(c - 1), static_cast<std::size_t>(k));
        const long m = ind + j;
        const long room = std::max(m - static_cast<long>(line.size()), 0L);
        switch (letter) {
            case 'E':
            case 'L':
            case 'I':
                line.append(static_cast<std::size_t>(room), ' ');
                break;
            case 'N':
                line.append(static_cast<std::size_t>(room), '-');
                break;
            case 'D':
            case 'R':
                line.insert(0, static_cast<std::size_t>(room), ' ');
                break;
            case 'C':
                line.insert(0, static_cast<std::size_t>(room / 2), ' ');
                line.append(static_cast<std::size_t>((room + 1) / 2), ' ');
                break;
            case 'A':
            case 'B':
                if (length > c + k && line.find(' ', static_cast<std::size_t>(hang)) != Text::npos)
                    Justify(line, m, hang + 1);
                break;
            default:
                break;
        }
        result += line;
        c += k;
        while (At(text, c) == ' ') ++c;
        ind = indent < 0 ? -static_cast<long>(indent) : 0;
    }
    text = result;
}
