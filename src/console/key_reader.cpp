// The key reader: console input events to the system's key codes, the mouse
// set-up, Alt + keypad character entry, the modifier rules and the hot
// keys.
#include "console/keyboard.h"

#include <cstdint>
#include <vector>

#include "console/console.h"

Text TypeAhead;
std::int16_t InCalculator = 0;
std::int16_t InCalendar = 0;
std::int16_t MouseState = 0;

namespace {

// The cell of the last mouse event (moves included).
std::int16_t last_mouse_row = 0;
std::int16_t last_mouse_column = 0;

// An event read while collecting Alt + keypad digits that was not part of
// them; it is delivered by the next call instead of being lost.
bool held_back = false;
InputEvent held_event;

struct HotKey {
    KeyCode key;
    HotKeyAction action;
    std::int16_t* running;
};
std::vector<HotKey> hot_keys;

// Runs the action bound to key, unless it is running already. The entry is
// copied first: the action may bind keys itself.
void RunHotKey(KeyCode key) {
    for (const HotKey& bound : hot_keys) {
        if (bound.key != key) continue;
        const HotKey hot = bound;
        if (*hot.running != 0) return;
        *hot.running = -1;
        TypeAhead = hot.action();
        *hot.running = 0;
        return;
    }
}

bool NextEvent(InputEvent& event) {
    if (held_back) {
        held_back = false;
        event = held_event;
        return true;
    }
    return PollInput(event);
}

// The digit of a keypad key in cursor mode, or -1.
int KeypadDigit(const InputEvent& event) {
    if (event.kind != InputEvent::kKey || event.character != 0) return -1;
    switch (event.scan) {
        case 0x52:
            return 0;  // Insert
        case 0x4F:
            return 1;  // End
        case 0x50:
            return 2;  // Down
        case 0x51:
            return 3;  // PgDn
        case 0x4B:
            return 4;  // Left
        case 0x4C:
            return 5;  // keypad 5
        case 0x4D:
            return 6;  // Right
        case 0x47:
            return 7;  // Home
        case 0x48:
            return 8;  // Up
        case 0x49:
            return 9;  // PgUp
        default:
            return -1;
    }
}

// Holding left Alt and typing keypad digits enters the character of that
// decimal code. Returns true with the code when digits were typed; event is
// then the first event after them, already dealt with.
bool CollectAltDigits(InputEvent& event, int& code) {
    int digits = 0;
    int value = 0;
    while (event.left_alt) {
        int digit = KeypadDigit(event);
        if (digit < 0) break;
        value = (value * 10 + digit) % 256;
        ++digits;
        while (!NextEvent(event)) {
        }
    }
    if (digits == 0) return false;
    code = value;
    // Releasing Alt gives no key of its own; a real key or click that ended
    // the digits comes with the next call.
    bool is_input = (event.kind == InputEvent::kKey && (event.character != 0 || event.scan != 0)) ||
                    event.kind == InputEvent::kMouseMove || event.kind == InputEvent::kMouseRelease;
    if (is_input) {
        held_back = true;
        held_event = event;
    }
    return true;
}

std::int16_t ApplyModifiers(std::int16_t key, const InputEvent& event) {
    const bool function_key = key >= keys::kF1 && key <= keys::kF10;
    if (event.left_alt || event.right_alt) {
        if (function_key) key = static_cast<std::int16_t>(key + 0x2D00);
    } else if (event.left_ctrl || event.right_ctrl) {
        if (function_key)
            key = static_cast<std::int16_t>(key + 0x2300);
        else if (key == keys::kHome)
            key = keys::kCtrlHome;
        else if (key == keys::kRight)
            key = keys::kCtrlRight;
        else if (key == keys::kLeft)
            key = keys::kCtrlLeft;
    } else if (event.shift) {
        if (function_key) key = static_cast<std::int16_t>(key + 0x1900);
    }
    return key;
}

}  // namespace

void ReadKeyEvent(std::int16_t& key, std::int16_t& mouse_button, std::int16_t& mouse_row,
                  std::int16_t& mouse_column) {
    if (!TypeAhead.empty()) {
        key = static_cast<std::uint8_t>(TypeAhead[0]);
        TypeAhead.erase(0, 1);
        return;
    }

    if (MouseState == 0) MouseState = MouseButtonCount() > 0 ? 2 : 3;
    if (MouseState == 2) {
        SetMouseReporting(true);
        MouseState = 1;
    }

    key = mouse_button = mouse_row = mouse_column = 0;
    InputEvent event;
    if (NextEvent(event)) {
        int typed = 0;
        if (CollectAltDigits(event, typed)) {
            key = static_cast<std::int16_t>(typed);
        } else {
            if (event.kind == InputEvent::kKey)
                key = event.character != 0 ? event.character
                                           : static_cast<std::int16_t>(event.scan * 256);
            if (key == keys::kAltE) key = 213;  // the euro sign
            key = ApplyModifiers(key, event);
            if (event.kind == InputEvent::kMouseMove || event.kind == InputEvent::kMouseRelease) {
                last_mouse_row = event.row;
                last_mouse_column = event.column;
            }
            if (MouseState == 1 && event.kind == InputEvent::kMouseRelease)
                mouse_button = event.button;
        }
    }
    if (MouseState == 1) {
        mouse_row = last_mouse_row;
        mouse_column = last_mouse_column;
    }

    RunHotKey(key);

    if (MouseState == 1 && (key > 0 || mouse_button > 0)) {
        SetMouseReporting(false);
        MouseState = 2;
    }
}

void SetHotKey(KeyCode key, HotKeyAction action, std::int16_t& running) {
    for (auto it = hot_keys.begin(); it != hot_keys.end(); ++it) {
        if (it->key != key) continue;
        if (action == nullptr) {
            hot_keys.erase(it);
        } else {
            *it = {key, action, &running};
        }
        return;
    }
    if (action != nullptr) hot_keys.push_back({key, action, &running});
}

void WaitKeyOrClick(std::int16_t& key) {
    std::int16_t button = 0, row = 0, column = 0;
    do {
        ReadKeyEvent(key, button, row, column);
        if (button != 0)
            key = static_cast<std::int16_t>(
                static_cast<std::uint16_t>(column * 256 + button * 64 + row));
    } while (key == 0);
}
