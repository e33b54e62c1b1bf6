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

// The alignment letter, upper-cased; '\0' for no alignment.
char AlignmentLetter(const Text& alignment) {
    char letter = alignment.empty() ? '\0' : alignment[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    return letter;
}

// Where a line ends: it takes length characters of the text, and its room
// (its width plus the control characters it holds) makes its target length.
struct LineCut {
    long length = 0;
    long room = 0;
};

// Takes room characters from start on, each control character adding one to
// the room; a line ending on a character above a blank takes the control
// characters right after it too. The line is as long as its room.
LineCut TakeRoom(const Text& text, long start, long room) {
    const long length = static_cast<long>(text.size());
    long taken = 0;
    while (taken < room && start + taken <= length) {
        if (IsControl(text, start + taken)) ++room;
        ++taken;
    }
    if (taken > 0 && AboveBlank(text, start + taken - 1)) {
        while (IsControl(text, start + taken)) {
            ++taken;
            ++room;
        }
    }
    return {room, room};
}

// A line that would end inside a word ends before it instead. Control
// characters that leave the line no longer count towards its room.
void EndBeforeSplitWord(const Text& text, long start, LineCut& cut) {
    while (AboveBlank(text, start + cut.length) && cut.length > 0) {
        --cut.length;
        if (IsControl(text, start + cut.length)) --cut.room;
    }
}

// A line that ends the text or stands before a control character loses its
// trailing blanks.
void DropTrailingBlanks(const Text& text, long start, LineCut& cut) {
    const bool at_end = start + cut.length > static_cast<long>(text.size());
    if ((!at_end && !IsControl(text, start + cut.length)) || cut.length <= 0) return;
    while (cut.length > 0 && At(text, start + cut.length - 1) == ' ') --cut.length;
}

// The line that starts at position start of the text with room characters.
LineCut CutLine(const Text& text, long start, long room) {
    LineCut cut = TakeRoom(text, start, room);
    EndBeforeSplitWord(text, start, cut);
    DropTrailingBlanks(text, start, cut);
    if (cut.length < 1) cut.length = cut.room;  // one word longer than the line: cut it
    return cut;
}

// Pads the line to target by the alignment letter, or justifies it when
// more text follows and it has a gap after the hanging indent.
void AlignLine(Text& line, char letter, long target, bool more_follows, long hang) {
    const long room = std::max(target - static_cast<long>(line.size()), 0L);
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
            if (more_follows && line.find(' ', static_cast<std::size_t>(hang)) != Text::npos)
                Justify(line, target, hang + 1);
            break;
        default:
            break;
    }
}

}  // namespace

void WrapText(Text& text, std::int16_t indent, std::int16_t width, const Text& alignment) {
    const char letter = AlignmentLetter(alignment);
    const long length = static_cast<long>(text.size());
    const long hang = std::abs(static_cast<long>(indent));

    Text result;
    long ind = indent > 0 ? indent : 0;
    long c = 1;
    while (c <= length) {
        // Room for the line; at least one character, so that an indent as
        // wide as the line cannot stop the text from advancing.
        const LineCut cut = CutLine(text, c, std::max(static_cast<long>(width) - ind, 1L));
        Text line(static_cast<std::size_t>(ind), ' ');
        line += text.substr(static_cast<std::size_t>(c - 1), static_cast<std::size_t>(cut.length));
        AlignLine(line, letter, ind + cut.room, length > c + cut.length, hang);
        result += line;
        c += cut.length;
        while (At(text, c) == ' ') ++c;
        ind = indent < 0 ? -static_cast<long>(indent) : 0;
    }
    text = result;
}
