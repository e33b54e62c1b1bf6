// The key reader (codes, modifiers, Alt + keypad entry, mouse, type-ahead,
// hot keys) and the exit-key set.
#include "console/keyboard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "app/packed_digits.h"
#include "app/session_config.h"
#include "console/colour_schemes.h"
#include "console/console.h"
#include "console/virtual_console.h"
#include "popups/hot_keys.h"
#include "popups/today.h"
#include "support/scratch_dir.h"

namespace {

InputEvent Key(std::uint8_t character, std::uint8_t scan = 0) {
    InputEvent event;
    event.kind = InputEvent::kKey;
    event.character = character;
    event.scan = scan;
    return event;
}

InputEvent AltKeypad(std::uint8_t scan) {
    InputEvent event = Key(0, scan);
    event.left_alt = true;
    return event;
}

class KeyboardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        StartVirtualConsole();
        RegisterPopupHotKeys();
        TypeAhead.clear();
        MouseState = 0;
        InCalculator = InCalendar = 0;
        SetExitKeys("-e", "");
        HiddenChar = 0;
    }

    std::int16_t Read() {
        std::int16_t key = -1, button = -1, row = -1, column = -1;
        ReadKeyEvent(key, button, row, column);
        return key;
    }

    // The exit-key lists as codes, pressed then reported.
    static std::vector<int> Codes(const Text& list) {
        std::vector<int> codes;
        for (std::size_t i = 0; i + 1 < list.size(); i += 2)
            codes.push_back(static_cast<std::uint8_t>(list[i]) |
                            (static_cast<std::uint8_t>(list[i + 1]) << 8));
        return codes;
    }
};

TEST_F(KeyboardTest, EventsBecomeKeyCodes) {
    struct Case {
        const char* what;
        InputEvent event;
        int expected;
    };
    auto with = [](InputEvent e, bool shift, bool ctrl, bool alt) {
        e.shift = shift;
        e.left_ctrl = ctrl;
        e.right_alt = alt;
        return e;
    };
    const Case cases[] = {
        {"character", Key('a'), 'a'},
        {"cp850 character", Key(130), 130},
        {"Enter", Key(13), 13},
        {"extended key", Key(0, 0x48), 0x4800},
        {"Alt+E is the euro sign", Key(0, 0x12), 213},
        {"Shift+F1", with(Key(0, 0x3B), true, false, false), 0x5400},
        {"Ctrl+F1", with(Key(0, 0x3B), false, true, false), 0x5E00},
        {"Alt+F1", with(Key(0, 0x3B), false, false, true), 0x6800},
        {"Alt wins over Ctrl", with(Key(0, 0x44), true, true, true), 0x4400 + 0x2D00},
        {"Ctrl wins over Shift", with(Key(0, 0x44), true, true, false), 0x4400 + 0x2300},
        {"Ctrl+Home", with(Key(0, 0x47), false, true, false), 0x7700},
        {"Ctrl+Left", with(Key(0, 0x4B), false, true, false), 0x7300},
        {"Ctrl+Right", with(Key(0, 0x4D), false, true, false), 0x7400},
        {"Ctrl+End stays End", with(Key(0, 0x4F), false, true, false), 0x4F00},
        {"Shift+Home stays Home", with(Key(0, 0x47), true, false, false), 0x4700},
        {"Shift+Tab", Key(0, 0x0F), 0x0F00},
        {"Shift+Delete stays Delete", with(Key(0, 0x53), true, false, false), 0x5300},
    };
    for (const Case& c : cases) {
        QueueInput(c.event);
        EXPECT_EQ(Read(), c.expected) << c.what;
    }
    EXPECT_EQ(Read(), 0);  // nothing pending: returns at once with 0
}

TEST_F(KeyboardTest, AltKeypadDigitsEnterACharacter) {
    struct Case {
        std::vector<std::uint8_t> scans;
        int expected;
    };
    // Keypad in cursor mode: End 1, Down 2, PgDn 3, Insert 0, Up 8, PgUp 9 ...
    const Case cases[] = {
        {{0x4F, 0x51, 0x52}, 130},       // 1 3 0: é
        {{0x51, 0x52, 0x52}, 44},        // 3 0 0 mod 256: the comma
        {{0x4F, 0x51, 0x52, 0x52}, 20},  // 1300 mod 256
        {{0x4B, 0x4C, 0x4D, 0x47}, 4567 % 256},
        {{0x48, 0x49}, 89},
    };
    for (const Case& c : cases) {
        for (std::uint8_t scan : c.scans) QueueInput(AltKeypad(scan));
        QueueKeys({'z'});  // Alt released; the next key must not be lost
        EXPECT_EQ(Read(), c.expected);
        EXPECT_EQ(Read(), 'z');
    }
    // A key that is not a keypad digit ends the digits and comes next.
    InputEvent alt_x = Key(0, 0x1F);
    alt_x.left_alt = true;
    QueueInput(AltKeypad(0x50));
    QueueInput(alt_x);
    EXPECT_EQ(Read(), 2);
    EXPECT_EQ(Read(), 0x1F00);
    // Right Alt does not enter characters.
    InputEvent right = Key(0, 0x4F);
    right.right_alt = true;
    QueueInput(right);
    EXPECT_EQ(Read(), 0x4F00);
}

TEST_F(KeyboardTest, TypeAheadIsDeliveredFirstOneCharacterPerCall) {
    TypeAhead = "1\x82";
    QueueKeys({'x'});
    std::int16_t key = 0, button = 7, row = 7, column = 7;
    ReadKeyEvent(key, button, row, column);
    EXPECT_EQ(key, '1');
    EXPECT_EQ(button, 7);  // only the key is written
    EXPECT_EQ(Read(), 0x82);
    EXPECT_EQ(Read(), 'x');
}

TEST_F(KeyboardTest, MouseReportingOnlyWhileWaiting) {
    QueueClick(5, 10, 1);
    std::int16_t key = -1, button = -1, row = -1, column = -1;
    ReadKeyEvent(key, button, row, column);  // the move
    EXPECT_EQ(key, 0);
    EXPECT_EQ(button, 0);
    EXPECT_EQ(row, 5);
    EXPECT_EQ(column, 10);
    EXPECT_EQ(MouseState, 1);
    ReadKeyEvent(key, button, row, column);  // the release
    EXPECT_EQ(button, 1);
    EXPECT_EQ(row, 5);
    EXPECT_EQ(column, 10);
    EXPECT_EQ(MouseState, 2);  // off after a click was delivered

    QueueClick(25, 80, 2);
    WaitKeyOrClick(key);
    EXPECT_EQ(static_cast<std::uint16_t>(key), 80 * 256 + 2 * 64 + 25);
    QueueClick(5, 10, 1);
    WaitKeyOrClick(key);
    EXPECT_EQ(key, 10 * 256 + 64 + 5);
    QueueKeys({27});
    WaitKeyOrClick(key);
    EXPECT_EQ(key, 27);
}

TEST_F(KeyboardTest, HotKeysOpenThePopUpsAndTypeTheirResult) {
    const test_support::ScratchDir dir;
    TempDir = TerminalDir = dir.Path();
    SetTodayOverride(PackDigits("20240315"));

    // The calendar accepts its date with Alt+F; the date arrives as typed
    // keys, without reading the console.
    QueueKeys({keys::kAltC, keys::kAltF, 'q'});
    EXPECT_EQ(Read(), keys::kAltC);
    EXPECT_EQ(InCalendar, 0);
    const Text typed = TypeAhead;
    ASSERT_FALSE(typed.empty());
    const std::size_t pending = PendingInputCount();
    for (char c : typed) EXPECT_EQ(Read(), static_cast<std::uint8_t>(c));
    EXPECT_EQ(PendingInputCount(), pending);
    EXPECT_EQ(Read(), 'q');

    // The calculator cancelled with Esc types nothing.
    QueueKeys({keys::kAltX, keys::kEsc, 'q'});
    EXPECT_EQ(Read(), keys::kAltX);
    EXPECT_EQ(InCalculator, 0);
    EXPECT_TRUE(TypeAhead.empty());
    EXPECT_EQ(Read(), 'q');

    // Inside the calculator Alt+X opens nothing (the next key is not taken
    // by a second calculator); the code still comes back.
    InCalculator = -1;
    QueueKeys({keys::kAltX, 'q'});
    EXPECT_EQ(Read(), keys::kAltX);
    EXPECT_EQ(InCalculator, -1);
    EXPECT_EQ(Read(), 'q');
    InCalculator = 0;

    SetTodayOverride("");
    EXPECT_EQ(WinDepth, 0);
}

TEST_F(KeyboardTest, KeyListsAndLetters) {
    struct Case {
        const char* letters;
        const char* list;
        std::vector<int> pressed, reported;
    };
    const Case cases[] = {
        {"a", "4d00,4b00,1b", {0x4D00, 0x4B00, 27}, {0x4D00, 0x4B00, 27}},
        {"A", "1b=d", {27}, {13}},
        {"a", "D,3E00", {13, 0x3E00}, {13, 0x3E00}},
        {"a", "1bx,zz,,=5", {27, 0, 0, 0}, {27, 0, 0, 5}},  // junk reads as far as it goes
        {"a", "123456789", {0x6789}, {0x6789}},             // only 16 bits are kept
        {"a", "", {}, {}},                                  // no tokens at all
        {"ea", "d", {13}, {13}},
        {"?a!", "d", {13}, {13}},  // other letters ignored
    };
    for (const Case& c : cases) {
        SetExitKeys("e", "");
        SetExitKeys(c.letters, c.list);
        EXPECT_EQ(Codes(ExitKeysPressed), c.pressed) << c.letters << " " << c.list;
        EXPECT_EQ(Codes(ExitKeysReported), c.reported) << c.letters << " " << c.list;
    }
}

TEST_F(KeyboardTest, DeleteRemovesTheFirstMatchWithItsReportedCode) {
    SetExitKeys("a", "d,1b=d,4800,1b");
    SetExitKeys("d", "1b=99,5000");
    EXPECT_EQ(Codes(ExitKeysPressed), (std::vector<int>{13, 0x4800, 27}));
    EXPECT_EQ(Codes(ExitKeysReported), (std::vector<int>{13, 0x4800, 27}));
}

TEST_F(KeyboardTest, OneLevelOfSaving) {
    SetExitKeys("a", "d");
    SetExitKeys("+ea", "1b");
    SetExitKeys("+ea", "4800");  // already saved: the first copy stays
    EXPECT_EQ(Codes(ExitKeysPressed), (std::vector<int>{0x4800}));
    SetExitKeys("-", "");
    EXPECT_EQ(Codes(ExitKeysPressed), (std::vector<int>{13}));
    EXPECT_EQ(ExitKeysSaved, 0);
    SetExitKeys("e-", "");  // nothing saved: "-" does nothing
    EXPECT_TRUE(ExitKeysPressed.empty());
}

TEST_F(KeyboardTest, HiddenInputAndChoices) {
    SetExitKeys("h", "");
    EXPECT_EQ(HiddenChar, 88);
    SetExitKeys("V", "");
    EXPECT_EQ(HiddenChar, 0);
    SetFieldChoices("|S,Si|N,No");
    EXPECT_EQ(FieldChoices, "|S,Si|N,No");
}

}  // namespace
