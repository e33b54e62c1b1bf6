#include "console/virtual_console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "console/colour_schemes.h"
#include "console/console.h"
#include "console/keyboard.h"

namespace {

TEST(VirtualConsoleTest, StartsFromAKnownState) {
    StartVirtualConsole();
    SetColours(1, 2);
    WriteText("abc");
    Beep();
    Sleep(50);
    SetInsertToggle(true);
    SetClipboardText("x");
    SetCursor(30);
    SchemeStack = "\x01";
    WinDepth = 2;
    QueueKeys({'a'});

    StartVirtualConsole();
    EXPECT_EQ(ScreenRowText(1), Text(80, ' '));
    EXPECT_EQ(ScreenAttribute(1, 1), 0x07);
    EXPECT_EQ(CurrentAttribute(), 0x07);
    EXPECT_EQ(CursorRow(), 1);
    EXPECT_EQ(CursorColumn(), 1);
    EXPECT_FALSE(CursorVisible());
    EXPECT_EQ(CursorSize(), 25);
    EXPECT_EQ(BeepCount(), 0);
    EXPECT_EQ(VirtualClockMs(), 0);
    EXPECT_FALSE(GetInsertToggle());
    EXPECT_EQ(GetClipboardText(), "");
    EXPECT_EQ(PendingInputCount(), 0u);
    EXPECT_TRUE(SchemeStack.empty());
    EXPECT_EQ(WinDepth, 0);
}

TEST(VirtualConsoleTest, QueuedInputComesOutInOrder) {
    StartVirtualConsole();
    QueueKeys({'a', 0x3B00, 27});
    QueueText("\x82");
    QueueClick(5, 9, 2);
    InputEvent alt_x;
    alt_x.kind = InputEvent::kKey;
    alt_x.scan = 0x2D;
    alt_x.left_alt = true;
    QueueInput(alt_x);
    EXPECT_EQ(PendingInputCount(), 7u);

    SetMouseReporting(true);
    struct Expected {
        InputEvent::Kind kind;
        std::uint8_t character, scan, button;
        std::int16_t row, column;
    } const expected[] = {
        {InputEvent::kKey, 'a', 0, 0, 0, 0},     {InputEvent::kKey, 0, 0x3B, 0, 0, 0},
        {InputEvent::kKey, 27, 0, 0, 0, 0},      {InputEvent::kKey, 0x82, 0, 0, 0, 0},
        {InputEvent::kMouseMove, 0, 0, 0, 5, 9}, {InputEvent::kMouseRelease, 0, 0, 2, 5, 9},
        {InputEvent::kKey, 0, 0x2D, 0, 0, 0},
    };
    for (const Expected& e : expected) {
        InputEvent event;
        ASSERT_TRUE(PollInput(event));
        EXPECT_EQ(event.kind, e.kind);
        EXPECT_EQ(event.character, e.character);
        EXPECT_EQ(event.scan, e.scan);
        EXPECT_EQ(event.button, e.button);
        EXPECT_EQ(event.row, e.row);
        EXPECT_EQ(event.column, e.column);
    }
    InputEvent event;
    EXPECT_FALSE(PollInput(event));
    EXPECT_EQ(VirtualClockMs(), 1);  // an empty poll is a millisecond
}

TEST(VirtualConsoleTest, MouseEventsNeedMouseReportingAndFlushEmptiesTheQueue) {
    StartVirtualConsole();
    QueueClick(1, 1);
    QueueKeys({13});
    InputEvent event;
    ASSERT_TRUE(PollInput(event));
    EXPECT_EQ(event.character, 13);
    QueueKeys({'x', 'y'});
    FlushInput();
    EXPECT_FALSE(PollInput(event));
}

TEST(VirtualConsoleTest, SleepAdvancesTheClockOnly) {
    StartVirtualConsole();
    Sleep(3000);
    Sleep(-5);
    EXPECT_EQ(VirtualClockMs(), 3000);
}

// What the idle hook saw: why, the milliseconds, the clock and the input
// pending at each call.
struct IdleCall {
    IdleReason why;
    std::int32_t milliseconds;
    std::int64_t clock;
    std::size_t pending;
    bool operator==(const IdleCall&) const = default;
};
std::vector<IdleCall> idle_calls;
std::vector<KeyCode> keys_to_give;  // one queued at each wait for input

void WatchIdle(IdleReason why, std::int32_t milliseconds) {
    idle_calls.push_back({why, milliseconds, VirtualClockMs(), PendingInputCount()});
    if (why == IdleReason::kNoInput && !keys_to_give.empty()) {
        QueueKeys({keys_to_give.front()});
        keys_to_give.erase(keys_to_give.begin());
    }
}

class IdleHookTest : public ::testing::Test {
  protected:
    void SetUp() override {
        StartVirtualConsole();
        idle_calls.clear();
        keys_to_give.clear();
        SetIdleHook(WatchIdle);
    }
    void TearDown() override {
        SetIdleHook(nullptr);
        PaceInput(false);
    }
    static int NextCharacter() {
        InputEvent event;
        return PollInput(event) ? event.character : -1;
    }
};

// The hook runs when a poll finds nothing, and what it queues comes out of
// that same poll without the clock moving; a poll that finds input and a
// peek never call it; Sleep calls it once the clock has advanced.
TEST_F(IdleHookTest, RunsWhenAPollFindsNoInputAndWhenSleepRuns) {
    QueueKeys({'a'});
    EXPECT_EQ(NextCharacter(), 'a');
    EXPECT_TRUE(idle_calls.empty());

    keys_to_give = {'b'};
    EXPECT_EQ(NextCharacter(), 'b');
    EXPECT_EQ(VirtualClockMs(), 0);
    EXPECT_EQ(NextCharacter(), -1);  // nothing to give: a millisecond passes
    EXPECT_EQ(VirtualClockMs(), 1);

    InputEvent event;
    EXPECT_FALSE(PeekInput(event));
    Sleep(250);
    const std::vector<IdleCall> expected = {
        {IdleReason::kNoInput, 0, 0, 0},
        {IdleReason::kNoInput, 0, 0, 0},
        {IdleReason::kSleep, 250, 252, 0},
    };
    EXPECT_EQ(idle_calls, expected);
}

// Paced input: each keystroke queued beforehand reaches the program only
// after a poll found no input, so the hook runs once before every key; the
// release of a click comes with its move; a peek finds nothing untyped.
// Starting the console again keeps the hook and the pacing.
TEST_F(IdleHookTest, PacedInputTypesOneKeystrokePerWait) {
    PaceInput(true);
    StartVirtualConsole();
    SetMouseReporting(true);
    QueueKeys({'a', 'b'});
    QueueClick(3, 4);
    InputEvent event;
    EXPECT_FALSE(PeekInput(event));
    std::vector<InputEvent::Kind> kinds;
    while (PollInput(event)) kinds.push_back(event.kind);
    EXPECT_EQ(kinds,
              (std::vector<InputEvent::Kind>{InputEvent::kKey, InputEvent::kKey,
                                             InputEvent::kMouseMove, InputEvent::kMouseRelease}));
    // Before a, b and the click, then once more with nothing left.
    std::vector<std::size_t> pending;
    for (const IdleCall& call : idle_calls) pending.push_back(call.pending);
    EXPECT_EQ(pending, (std::vector<std::size_t>{4, 3, 2, 0}));
    EXPECT_EQ(VirtualClockMs(), 2);  // the peek and the last poll found nothing
}

TEST(VirtualConsoleDeathTest, ExhaustedInputAbortsInsteadOfHanging) {
    EXPECT_DEATH(
        {
            StartVirtualConsole();
            InputEvent event;
            while (!PollInput(event)) {
            }
        },
        "virtual console: input exhausted");
}

TEST(VirtualConsoleTest, ScreenCapturesInUtf8) {
    StartVirtualConsole();
    MoveCursor(2, 1);
    WriteText("\xC9\xCD\xBB Preu: 12,00 \xD5");
    EXPECT_EQ(ScreenRowUtf8(2).substr(0, 25), "\u2554\u2550\u2557 Preu: 12,00 \u20AC");
    const std::string all = ScreenUtf8();
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 24);
    EXPECT_EQ(all.substr(0, 81), std::string(80, ' ') + "\n");
}

}  // namespace
