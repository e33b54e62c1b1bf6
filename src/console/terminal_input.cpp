#include "console/terminal_input.h"

#include <cstdint>

#include "app/cp850.h"
#include "console/screen_grid.h"

namespace {

constexpr unsigned char kEsc = 0x1B;

// PC scan codes of the letters A..Z (Alt+letter).
constexpr std::uint8_t kLetterScan[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

constexpr std::uint8_t kScanF1 = 0x3B;
constexpr std::uint8_t kScanHome = 0x47, kScanUp = 0x48, kScanPgUp = 0x49, kScanLeft = 0x4B;
constexpr std::uint8_t kScanKeypad5 = 0x4C, kScanRight = 0x4D, kScanEnd = 0x4F;
constexpr std::uint8_t kScanDown = 0x50, kScanPgDn = 0x51, kScanInsert = 0x52;
constexpr std::uint8_t kScanDelete = 0x53, kScanF11 = 0x85, kScanF12 = 0x86;
constexpr std::uint8_t kScanShiftTab = 0x0F;

InputEvent Key(std::uint8_t character, std::uint8_t scan) {
    InputEvent event;
    event.kind = InputEvent::kKey;
    event.character = character;
    event.scan = scan;
    return event;
}

// xterm modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
void ApplyModifiers(InputEvent& event, int parameter) {
    if (parameter < 2) return;
    const int bits = parameter - 1;
    event.shift = (bits & 1) != 0;
    event.left_alt = (bits & (2 | 8)) != 0;
    event.left_ctrl = (bits & 4) != 0;
}

// The scan code for the final byte of CSI/SS3 cursor and F1-F4 keys.
std::uint8_t ScanForFinal(unsigned char final_byte) {
    switch (final_byte) {
        case 'A':
            return kScanUp;
        case 'B':
            return kScanDown;
        case 'C':
            return kScanRight;
        case 'D':
            return kScanLeft;
        case 'E':
        case 'G':
            return kScanKeypad5;
        case 'H':
            return kScanHome;
        case 'F':
            return kScanEnd;
        case 'P':
            return kScanF1;
        case 'Q':
            return kScanF1 + 1;
        case 'R':
            return kScanF1 + 2;
        case 'S':
            return kScanF1 + 3;
        default:
            return 0;
    }
}

// The scan code for CSI <n> ~.
std::uint8_t ScanForTilde(int number) {
    switch (number) {
        case 1:
        case 7:
            return kScanHome;
        case 2:
            return kScanInsert;
        case 3:
            return kScanDelete;
        case 4:
        case 8:
            return kScanEnd;
        case 5:
            return kScanPgUp;
        case 6:
            return kScanPgDn;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            return static_cast<std::uint8_t>(kScanF1 + number - 11);
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return static_cast<std::uint8_t>(kScanF1 + 5 + number - 17);
        case 23:
            return kScanF11;
        case 24:
            return kScanF12;
        default:
            return 0;
    }
}

struct Parameters {
    int values[4] = {0, 0, 0, 0};
    int count = 0;
    int Get(int index, int fallback) const {
        return index < count && values[index] > 0 ? values[index] : fallback;
    }
};

// Reads ";"-separated decimal parameters (":" sub-parameters are skipped).
Parameters ParseParameters(const unsigned char* from, const unsigned char* to) {
    Parameters parameters;
    bool in_sub = false;
    int value = 0;
    bool any = false;
    for (const unsigned char* p = from; p < to; ++p) {
        if (*p >= '0' && *p <= '9') {
            if (!in_sub && value < 100000) value = value * 10 + (*p - '0');
            any = true;
        } else if (*p == ':') {
            in_sub = true;
        } else if (*p == ';') {
            if (parameters.count < 4) parameters.values[parameters.count++] = value;
            value = 0;
            in_sub = false;
            any = true;
        }
    }
    if (any && parameters.count < 4) parameters.values[parameters.count++] = value;
    return parameters;
}

// A mouse report for a cell outside the program's screen (a terminal larger
// than 80 x 25, or a damaged report) touches nothing the program shows: no
// event. This also keeps the cell within the 16-bit range of a click code.
bool InsideScreen(int row, int column) {
    return row >= 1 && row <= kScreenRows && column >= 1 && column <= kScreenColumns;
}

InputEvent DecodeMouse(const Parameters& parameters, unsigned char final_byte) {
    InputEvent event;
    const int code = parameters.Get(0, 0);
    const int column = parameters.Get(1, 1);
    const int row = parameters.Get(2, 1);
    if (!InsideScreen(row, column)) return event;
    event.kind = InputEvent::kMouseMove;
    event.column = static_cast<std::int16_t>(column);
    event.row = static_cast<std::int16_t>(row);
    event.shift = (code & 4) != 0;
    event.left_alt = (code & 8) != 0;
    event.left_ctrl = (code & 16) != 0;
    const bool wheel = (code & 64) != 0;
    if (final_byte == 'm' && !wheel) {
        if ((code & 3) == 0) event.kind = InputEvent::kMouseRelease, event.button = 1;
        if ((code & 3) == 2) event.kind = InputEvent::kMouseRelease, event.button = 2;
    }
    return event;
}

// Linux console F1..F5: ESC [ [ A..E. Returns the length taken, 0 when
// incomplete.
std::size_t DecodeLinuxFunctionKey(const unsigned char* bytes, std::size_t size,
                                   InputEvent& event) {
    if (size < 4) return 0;
    if (bytes[3] >= 'A' && bytes[3] <= 'E')
        event = Key(0, static_cast<std::uint8_t>(kScanF1 + bytes[3] - 'A'));
    return 4;
}

// An X10 mouse report (terminal without SGR reports): ESC [ M and three raw
// bytes, of which only the cell is of use. length is that of ESC [ M.
std::size_t DecodeX10Mouse(const unsigned char* bytes, std::size_t size, std::size_t length,
                           InputEvent& event) {
    if (size < length + 3) return 0;
    const int column = bytes[length + 1] - 32;
    const int row = bytes[length + 2] - 32;
    if (InsideScreen(row, column)) {
        event.kind = InputEvent::kMouseMove;
        event.column = static_cast<std::int16_t>(column);
        event.row = static_cast<std::int16_t>(row);
    }
    return length + 3;
}

// The key of a complete CSI sequence without a private marker, from its
// final byte and parameters; no event for one the program does not know.
void DecodeCsiKey(unsigned char final_byte, const Parameters& parameters, InputEvent& event) {
    if (final_byte == 'Z') {
        event = Key(0, kScanShiftTab);
        event.shift = true;
        return;
    }
    // rxvt ends the editing and function keys with "^" for Ctrl, "$" for
    // Shift and "@" for both, where xterm uses "~" and a modifier parameter.
    if (final_byte == '~' || final_byte == '^' || final_byte == '$' || final_byte == '@') {
        const std::uint8_t scan = ScanForTilde(parameters.Get(0, 0));
        if (scan != 0) {
            event = Key(0, scan);
            ApplyModifiers(event, parameters.Get(1, 1));
            if (final_byte != '~') {
                event.shift = final_byte != '^';
                event.left_ctrl = final_byte != '$';
            }
        }
        return;
    }
    // rxvt Shift+arrows: CSI a..d.
    if (final_byte >= 'a' && final_byte <= 'd') {
        event = Key(0, ScanForFinal(static_cast<unsigned char>(final_byte - 'a' + 'A')));
        event.shift = true;
        return;
    }
    const std::uint8_t scan = ScanForFinal(final_byte);
    if (scan != 0) {
        event = Key(0, scan);
        ApplyModifiers(event, parameters.Get(1, 1));
    }
}

// bytes[0..1] is ESC [. Returns the length taken, 0 when incomplete.
std::size_t DecodeCsi(const unsigned char* bytes, std::size_t size, InputEvent& event) {
    if (size > 2 && bytes[2] == '[') return DecodeLinuxFunctionKey(bytes, size, event);
    const std::size_t parameters_start = 2;
    std::size_t at = parameters_start;
    const bool private_marker =
        size > at && (bytes[at] == '<' || bytes[at] == '?' || bytes[at] == '>' || bytes[at] == '=');
    // Parameter and intermediate bytes up to the final byte; rxvt's "$" (a
    // key with Shift) ends a key sequence although it is an intermediate.
    while (at < size && bytes[at] >= 0x20 && bytes[at] <= 0x3F &&
           !(bytes[at] == '$' && !private_marker))
        ++at;
    if (at >= size) return 0;
    const unsigned char final_byte = bytes[at];
    const std::size_t length = at + 1;
    if ((final_byte < 0x40 && final_byte != '$') || final_byte > 0x7E)
        return 2;  // malformed: drop ESC [
    const Parameters parameters = ParseParameters(bytes + parameters_start, bytes + at);

    if (private_marker) {
        if (bytes[parameters_start] == '<' && (final_byte == 'M' || final_byte == 'm'))
            event = DecodeMouse(parameters, final_byte);
        return length;
    }
    if (final_byte == 'M' && parameters.count == 0)
        return DecodeX10Mouse(bytes, size, length, event);
    DecodeCsiKey(final_byte, parameters, event);
    return length;
}

// bytes[0..1] is ESC O: application cursor keys, F1..F4, the keypad.
std::size_t DecodeSs3(const unsigned char* bytes, std::size_t size, InputEvent& event) {
    std::size_t at = 2;
    while (at < size && ((bytes[at] >= '0' && bytes[at] <= '9') || bytes[at] == ';')) ++at;
    if (at >= size) return 0;
    const unsigned char final_byte = bytes[at];
    if (final_byte < 0x40 || final_byte > 0x7E) {
        // Not a sequence (Alt+Shift+O, then something else): the next byte
        // is a key of its own.
        event = Key(0, kLetterScan['O' - 'A']);
        event.shift = true;
        event.left_alt = true;
        return 2;
    }
    const Parameters parameters = ParseParameters(bytes + 2, bytes + at);
    // "ESC O 5 P" puts the modifier first, "ESC O 1;5P" second.
    const int modifier = parameters.count >= 2 ? parameters.Get(1, 1) : parameters.Get(0, 1);
    if (const std::uint8_t scan = ScanForFinal(final_byte); scan != 0) {
        event = Key(0, scan);
        ApplyModifiers(event, modifier);
    } else if (final_byte >= 'a' && final_byte <= 'd') {
        // rxvt Ctrl+arrows.
        event = Key(0, ScanForFinal(static_cast<unsigned char>(final_byte - 'a' + 'A')));
        event.left_ctrl = true;
    } else if (final_byte == 'M') {
        event = Key('\r', 0);
    } else if (final_byte >= 'j' && final_byte <= 'y') {
        static constexpr char kKeypad[] = "*+,-./0123456789";
        event = Key(static_cast<std::uint8_t>(kKeypad[final_byte - 'j']), 0);
    }
    return at + 1;
}

// A plain character or control code at bytes[0]; 0 when UTF-8 is incomplete.
std::size_t DecodeCharacter(const unsigned char* bytes, std::size_t size, InputEvent& event) {
    const unsigned char lead = bytes[0];
    if (lead == 0x7F) {
        event = Key(8, 0);
        return 1;
    }
    if (lead < 0x20) {
        if (lead != 0) event = Key(lead, 0);
        return 1;
    }
    char32_t code_point = 0;
    const std::size_t used = DecodeUtf8(bytes, size, code_point);
    if (used == 0) return 0;
    const std::uint8_t code = UnicodeToCp850(code_point);
    // Glyphs of the control codes do not type control keys.
    if (code >= 0x20 && code != 0x7F) event = Key(code, 0);
    return used;
}

// Esc as a key of its own: it takes one byte.
std::size_t EscKey(InputEvent& event) {
    event = Key(27, 0);
    return 1;
}

// Input that does not start with Esc: one character or control code. A
// character still incomplete waits, or, when nothing more came, loses its
// first byte.
std::size_t DecodePlainInput(const unsigned char* bytes, std::size_t size, bool at_end,
                             InputEvent& event) {
    const std::size_t used = DecodeCharacter(bytes, size, event);
    if (used == 0 && at_end) return 1;
    return used;
}

// ESC [ or ESC O: a CSI or SS3 sequence. One that never completed is Alt+[
// or Alt+Shift+O when nothing followed the two bytes, otherwise a lone Esc.
// One still without its final byte after kMaxSequenceBytes is no key any
// terminal sends: its first kMaxSequenceBytes are dropped, so that bytes
// arriving without end never pile up waiting for one.
std::size_t DecodeIntroducedSequence(const unsigned char* bytes, std::size_t size, bool at_end,
                                     InputEvent& event) {
    const std::size_t used =
        bytes[1] == '[' ? DecodeCsi(bytes, size, event) : DecodeSs3(bytes, size, event);
    if (used != 0) return used;
    if (size >= kMaxSequenceBytes) {
        event = InputEvent{};
        return kMaxSequenceBytes;
    }
    if (!at_end) return 0;
    if (size != 2) return EscKey(event);
    if (bytes[1] == 'O') {
        event = Key(0, kLetterScan['O' - 'A']);
        event.shift = true;
    } else {
        event = Key('[', 0);
    }
    event.left_alt = true;
    return 2;
}

// ESC ESC: some terminals send Alt+key as Esc before the key's sequence. A
// mouse report (or an unknown sequence) right after Esc leaves the Esc a key
// of its own, the report comes next.
std::size_t DecodeEscBeforeSequence(const unsigned char* bytes, std::size_t size, bool at_end,
                                    InputEvent& event) {
    if (size > 2 && (bytes[2] == '[' || bytes[2] == 'O')) {
        const std::size_t used = DecodeTerminalInput(bytes + 1, size - 1, at_end, event);
        if (used != 0 && event.kind == InputEvent::kKey) {
            event.left_alt = true;
            return used + 1;
        }
        // A sequence dropped at its limit takes its Esc along: garbage
        // must not end up as an Esc key.
        if (used == kMaxSequenceBytes) return used + 1;
        if (used == 0 && !at_end) return 0;
    } else if (size == 2 && !at_end) {
        return 0;
    }
    return EscKey(event);
}

// Esc and one more key: Alt+letter (the letter's PC scan code, Shift for a
// capital) or Alt with a character.
std::size_t DecodeAltKey(const unsigned char* bytes, std::size_t size, bool at_end,
                         InputEvent& event) {
    const unsigned char second = bytes[1];
    if ((second >= 'a' && second <= 'z') || (second >= 'A' && second <= 'Z')) {
        const bool upper = second <= 'Z';
        event = Key(0, kLetterScan[(upper ? second - 'A' : second - 'a')]);
        event.shift = upper;
        event.left_alt = true;
        return 2;
    }
    const std::size_t used = DecodeCharacter(bytes + 1, size - 1, event);
    if (used == 0) return at_end ? EscKey(event) : 0;
    if (event.kind == InputEvent::kKey) event.left_alt = true;
    return used + 1;
}

}  // namespace

std::size_t DecodeTerminalInput(const unsigned char* bytes, std::size_t size, bool at_end,
                                InputEvent& event) {
    event = InputEvent{};
    if (size == 0) return 0;
    if (bytes[0] != kEsc) return DecodePlainInput(bytes, size, at_end, event);
    if (size == 1) return at_end ? EscKey(event) : 0;
    switch (bytes[1]) {
        case '[':
        case 'O':
            return DecodeIntroducedSequence(bytes, size, at_end, event);
        case kEsc:
            return DecodeEscBeforeSequence(bytes, size, at_end, event);
        default:
            return DecodeAltKey(bytes, size, at_end, event);
    }
}
