// The exit-key set of the field editor, hidden input and the choice list.
//
// Both lists hold 16-bit codes as 2 bytes, low byte first, so that entry n
// of ExitKeysPressed and entry n of ExitKeysReported always stay paired.
#include "console/keyboard.h"

#include <cstdint>

Text ExitKeysPressed;
Text ExitKeysReported;
std::int16_t HiddenChar = 0;
Text FieldChoices;
std::int16_t ExitKeysSaved = 0;

namespace {

Text saved_pressed;
Text saved_reported;

// A hexadecimal number up to the first character that is not a hex digit;
// 0 when the text does not start with one. Only the low 16 bits are kept.
std::uint16_t ParseHex(const Text& text) {
    std::uint32_t value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        value = ((value << 4) | static_cast<std::uint32_t>(digit)) & 0xFFFF;
    }
    return static_cast<std::uint16_t>(value);
}

Text Encode(std::uint16_t code) {
    return Text{static_cast<char>(code & 0xFF), static_cast<char>(code >> 8)};
}

struct KeyPair {
    std::uint16_t pressed;
    std::uint16_t reported;
};

// Calls visit for every token of the list: "pressed=reported" or one code
// for both. An empty list has no tokens (it would otherwise add code 0,
// which the key reader returns whenever nothing is pending).
template <typename Visit>
void ForEachToken(const Text& list, Visit visit) {
    if (list.empty()) return;
    std::size_t start = 0;
    while (true) {
        std::size_t comma = list.find(',', start);
        Text token = list.substr(start, comma == Text::npos ? Text::npos : comma - start);
        std::size_t equals = token.find('=');
        KeyPair pair;
        pair.pressed = ParseHex(token.substr(0, equals));
        pair.reported = equals == Text::npos ? pair.pressed : ParseHex(token.substr(equals + 1));
        visit(pair);
        if (comma == Text::npos) break;
        start = comma + 1;
    }
}

void RemoveFirst(std::uint16_t pressed) {
    const Text wanted = Encode(pressed);
    for (std::size_t at = 0; at + 1 < ExitKeysPressed.size(); at += 2) {
        if (ExitKeysPressed.compare(at, 2, wanted) == 0) {
            ExitKeysPressed.erase(at, 2);
            if (at < ExitKeysReported.size()) ExitKeysReported.erase(at, 2);
            return;
        }
    }
}

}  // namespace

void SetExitKeys(const Text& letters, const Text& key_list) {
    for (char letter : letters) {
        switch (letter) {
            case 'A':
            case 'a':
                ForEachToken(key_list, [](const KeyPair& pair) {
                    ExitKeysPressed += Encode(pair.pressed);
                    ExitKeysReported += Encode(pair.reported);
                });
                break;
            case 'D':
            case 'd':
                ForEachToken(key_list, [](const KeyPair& pair) { RemoveFirst(pair.pressed); });
                break;
            case 'E':
            case 'e':
                ExitKeysPressed.clear();
                ExitKeysReported.clear();
                break;
            case '+':
                if (ExitKeysSaved == 0) {
                    saved_pressed = ExitKeysPressed;
                    saved_reported = ExitKeysReported;
                    ExitKeysSaved = 1;
                }
                break;
            case '-':
                if (ExitKeysSaved != 0) {
                    ExitKeysPressed = saved_pressed;
                    ExitKeysReported = saved_reported;
                    saved_pressed.clear();
                    saved_reported.clear();
                    ExitKeysSaved = 0;
                }
                break;
            case 'H':
            case 'h':
                HiddenChar = 88;
                break;
            case 'V':
            case 'v':
                HiddenChar = 0;
                break;
            default:
                break;
        }
    }
}

bool KeyListReports(const Text& key_list, KeyCode code) {
    bool found = false;
    ForEachToken(key_list, [&](const KeyPair& pair) {
        if (pair.reported == static_cast<std::uint16_t>(code)) found = true;
    });
    return found;
}

void SetFieldChoices(const Text& list) {
    FieldChoices = list;
}
