/*
 * Tests DecodeTerminalInput, which reads the bytes at the front of a buffer, fills one InputEvent
 * with a key, a mouse report or nothing, and returns how many bytes it used. A return of 0 means
 * the bytes may begin a longer sequence and the caller must wait. With at_end true the decoder
 * stops waiting and takes what it can from the front. The multi-event tests walk a buffer by
 * adding each return to an offset, as a caller would, and compare every event field through the
 * Expected helpers.
 */
#include "console/terminal_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Bits for Expected::mods, split by ExpectEvent into shift, left_ctrl and left_alt.
enum Mods : unsigned { kNoMods = 0, kShift = 1, kCtrl = 2, kAlt = 4 };

// Button, row and column default to 0, so key cases give only kind, character, scan and mods.
struct Expected {
    InputEvent::Kind kind;
    std::uint8_t character;
    std::uint8_t scan;
    unsigned mods;
    std::uint8_t button = 0;
    std::int16_t row = 0, column = 0;
};

Expected KeyChar(std::uint8_t c, unsigned mods = kNoMods) {
    return {InputEvent::kKey, c, 0, mods};
}
Expected KeyScan(std::uint8_t scan, unsigned mods = kNoMods) {
    return {InputEvent::kKey, 0, scan, mods};
}
Expected Nothing() {
    return {InputEvent::kNone, 0, 0, kNoMods};
}

// Passes the string's bytes, embedded NULs included, as the pointer and length the decoder takes.
std::size_t Decode(const std::string& bytes, bool at_end, InputEvent& event) {
    return DecodeTerminalInput(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                               at_end, event);
}

// Checks every field, so a key event with a stray button or position also fails.
void ExpectEvent(const InputEvent& event, const Expected& expected, const std::string& what) {
    EXPECT_EQ(event.kind, expected.kind) << what;
    EXPECT_EQ(event.character, expected.character) << what;
    EXPECT_EQ(event.scan, expected.scan) << what;
    EXPECT_EQ(event.shift, (expected.mods & kShift) != 0) << what;
    EXPECT_EQ(event.left_ctrl, (expected.mods & kCtrl) != 0) << what;
    EXPECT_EQ(event.left_alt, (expected.mods & kAlt) != 0) << what;
    EXPECT_EQ(event.button, expected.button) << what;
    EXPECT_EQ(event.row, expected.row) << what;
    EXPECT_EQ(event.column, expected.column) << what;
}

// Complete sequences: the whole input is one event.
TEST(TerminalInputTest, SequencesToEvents) {
    // In ESC [ < mouse reports the numbers are code, column and row: code 0 ending in M is a move
    // with button 0, ending in m a release of button 1; code 2 is button 2, code 16 adds Ctrl, and
    // codes 1 and 64 give moves. In X10 reports each byte is 32 over its value, so "!" is column
    // 1.
    struct Case {
        const char* what;
        std::string bytes;
        Expected event;
    } const cases[] = {
        {"letter", "a", KeyChar('a')},
        {"Enter", "\r", KeyChar(13)},
        {"Tab", "\t", KeyChar(9)},
        {"Backspace as DEL", "\x7F", KeyChar(8)},
        {"Backspace as BS", "\x08", KeyChar(8)},
        {"Ctrl+C", "\x03", KeyChar(3)},
        {"Ctrl+V", "\x16", KeyChar(22)},
        {"e acute", "\xC3\xA9", KeyChar(0x82)},
        {"euro", "\xE2\x82\xAC", KeyChar(0xD5)},
        {"N tilde", "\xC3\x91", KeyChar(0xA5)},
        {"Up xterm", "\x1b[A", KeyScan(0x48)},
        {"Down SS3", "\x1bOB", KeyScan(0x50)},
        {"Right", "\x1b[C", KeyScan(0x4D)},
        {"Left", "\x1b[D", KeyScan(0x4B)},
        {"Home xterm", "\x1b[H", KeyScan(0x47)},
        {"End SS3", "\x1bOF", KeyScan(0x4F)},
        {"Home tmux", "\x1b[1~", KeyScan(0x47)},
        {"End tmux", "\x1b[4~", KeyScan(0x4F)},
        {"Home rxvt", "\x1b[7~", KeyScan(0x47)},
        {"Insert", "\x1b[2~", KeyScan(0x52)},
        {"Delete", "\x1b[3~", KeyScan(0x53)},
        {"PgUp", "\x1b[5~", KeyScan(0x49)},
        {"PgDn", "\x1b[6~", KeyScan(0x51)},
        {"keypad 5", "\x1b[E", KeyScan(0x4C)},
        {"Shift+Tab", "\x1b[Z", KeyScan(0x0F, kShift)},
        {"F1 SS3", "\x1bOP", KeyScan(0x3B)},
        {"F2 SS3", "\x1bOQ", KeyScan(0x3C)},
        {"F3 SS3", "\x1bOR", KeyScan(0x3D)},
        {"F4 SS3", "\x1bOS", KeyScan(0x3E)},
        {"F1 old xterm", "\x1b[11~", KeyScan(0x3B)},
        {"F5", "\x1b[15~", KeyScan(0x3F)},
        {"F6", "\x1b[17~", KeyScan(0x40)},
        {"F10", "\x1b[21~", KeyScan(0x44)},
        {"F1 Linux console", "\x1b[[A", KeyScan(0x3B)},
        {"F5 Linux console", "\x1b[[E", KeyScan(0x3F)},
        {"Ctrl+Left xterm", "\x1b[1;5D", KeyScan(0x4B, kCtrl)},
        {"Ctrl+Right xterm", "\x1b[1;5C", KeyScan(0x4D, kCtrl)},
        {"Ctrl+Home", "\x1b[1;5H", KeyScan(0x47, kCtrl)},
        {"Shift+Up", "\x1b[1;2A", KeyScan(0x48, kShift)},
        {"Alt+Left", "\x1b[1;3D", KeyScan(0x4B, kAlt)},
        {"Ctrl+Shift+Alt+Right", "\x1b[1;8C", KeyScan(0x4D, kShift | kCtrl | kAlt)},
        {"Ctrl+F3 (not a cursor report)", "\x1b[1;5R", KeyScan(0x3D, kCtrl)},
        {"Shift+F1", "\x1b[1;2P", KeyScan(0x3B, kShift)},
        {"Alt+F4", "\x1b[1;3S", KeyScan(0x3E, kAlt)},
        {"Ctrl+F1 SS3 with modifier", "\x1bO5P", KeyScan(0x3B, kCtrl)},
        {"Ctrl+F4 tilde", "\x1b[14;5~", KeyScan(0x3E, kCtrl)},
        {"Shift+F5", "\x1b[15;2~", KeyScan(0x3F, kShift)},
        {"Alt+F10", "\x1b[21;3~", KeyScan(0x44, kAlt)},
        {"Ctrl+Delete", "\x1b[3;5~", KeyScan(0x53, kCtrl)},
        {"Shift+Insert", "\x1b[2;2~", KeyScan(0x52, kShift)},
        {"Alt+Up as ESC ESC", "\x1b\x1b[A", KeyScan(0x48, kAlt)},
        {"Alt+X", "\x1bx", KeyScan(0x2D, kAlt)},
        {"Alt+C",
         "\x1b"
         "c",
         KeyScan(0x2E, kAlt)},
        {"Alt+F",
         "\x1b"
         "f",
         KeyScan(0x21, kAlt)},
        {"Alt+E",
         "\x1b"
         "e",
         KeyScan(0x12, kAlt)},
        {"Alt+Q", "\x1bq", KeyScan(0x10, kAlt)},
        {"Alt+P", "\x1bp", KeyScan(0x19, kAlt)},
        {"Alt+A",
         "\x1b"
         "a",
         KeyScan(0x1E, kAlt)},
        {"Alt+L", "\x1bl", KeyScan(0x26, kAlt)},
        {"Alt+Z", "\x1bz", KeyScan(0x2C, kAlt)},
        {"Alt+M", "\x1bm", KeyScan(0x32, kAlt)},
        {"Alt+Shift+X", "\x1bX", KeyScan(0x2D, kShift | kAlt)},
        {"Alt+digit",
         "\x1b"
         "5",
         KeyChar('5', kAlt)},
        {"keypad Enter", "\x1bOM", KeyChar(13)},
        {"keypad 7 in application mode", "\x1bOw", KeyChar('7')},
        {"mouse move", "\x1b[<35;12;7M", {InputEvent::kMouseMove, 0, 0, kNoMods, 0, 7, 12}},
        {"mouse left press", "\x1b[<0;3;4M", {InputEvent::kMouseMove, 0, 0, kNoMods, 0, 4, 3}},
        {"mouse left release",
         "\x1b[<0;80;25m",
         {InputEvent::kMouseRelease, 0, 0, kNoMods, 1, 25, 80}},
        {"mouse right release",
         "\x1b[<2;1;1m",
         {InputEvent::kMouseRelease, 0, 0, kNoMods, 2, 1, 1}},
        {"mouse ctrl+left release",
         "\x1b[<16;5;6m",
         {InputEvent::kMouseRelease, 0, 0, kCtrl, 1, 6, 5}},
        {"mouse middle release", "\x1b[<1;5;6m", {InputEvent::kMouseMove, 0, 0, kNoMods, 0, 6, 5}},
        {"wheel", "\x1b[<64;5;6M", {InputEvent::kMouseMove, 0, 0, kNoMods, 0, 6, 5}},
        {"mouse beyond column 80", "\x1b[<0;81;5m", Nothing()},
        {"mouse below row 25", "\x1b[<35;5;26M", Nothing()},
        {"mouse cell past 16 bits", "\x1b[<0;99999;70000m", Nothing()},
        {"X10 mouse report", "\x1b[M !\"", {InputEvent::kMouseMove, 0, 0, kNoMods, 0, 2, 1}},
        {"X10 mouse report at column 0", "\x1b[M  !", Nothing()},
        {"Ctrl+Left rxvt", "\x1bOd", KeyScan(0x4B, kCtrl)},
        {"Ctrl+Right rxvt", "\x1bOc", KeyScan(0x4D, kCtrl)},
        {"Shift+Up rxvt", "\x1b[a", KeyScan(0x48, kShift)},
        {"Ctrl+Home rxvt", "\x1b[7^", KeyScan(0x47, kCtrl)},
        {"Shift+Delete rxvt", "\x1b[3$", KeyScan(0x53, kShift)},
        {"Ctrl+Shift+PgDn rxvt", "\x1b[6@", KeyScan(0x51, kShift | kCtrl)},
        {"Ctrl+F3 rxvt", "\x1b[13^", KeyScan(0x3D, kCtrl)},
        {"focus report: ignored", "\x1b[I", Nothing()},
        {"unknown CSI: ignored", "\x1b[?1;2c", Nothing()},
        {"character outside the code page", "\xE4\xB8\xAD", Nothing()},
        {"control glyph does not type a control key", "\xE2\x98\xBA", Nothing()},
        {"NUL", std::string(1, '\0'), Nothing()},
    };
    for (const Case& c : cases) {
        InputEvent event;
        // Each case must be used whole with at_end false: a complete sequence is never held, and
        // bytes that give no event are still consumed.
        EXPECT_EQ(Decode(c.bytes, false, event), c.bytes.size()) << c.what;
        ExpectEvent(event, c.event, c.what);
    }
}

// Beginnings of sequences wait for more bytes unless the escape delay has
// passed; then the lone Esc is a key of its own.
TEST(TerminalInputTest, IncompleteSequencesWaitThenEscArrivesAlone) {
    // With at_end true only the front is taken: one byte as Esc key 27, leaving the rest for later
    // calls; "ESC O" is used whole as Alt+Shift+O, and a lone first byte of a two-byte UTF-8
    // character is dropped with no event.
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t used_at_end;
        Expected at_end;
    } const cases[] = {
        {"lone Esc", "\x1b", 1, KeyChar(27)},
        {"CSI without final", "\x1b[1;5", 1, KeyChar(27)},
        {"SS3 without final", "\x1bO", 2, KeyScan(0x18, kShift | kAlt)},
        {"Esc Esc", "\x1b\x1b", 1, KeyChar(27)},
        {"half of e acute", "\xC3", 1, Nothing()},
        {"mouse report cut short", "\x1b[<0;12", 1, KeyChar(27)},
    };
    for (const Case& c : cases) {
        InputEvent event;
        EXPECT_EQ(Decode(c.bytes, false, event), 0u) << c.what;
        EXPECT_EQ(Decode(c.bytes, true, event), c.used_at_end) << c.what;
        ExpectEvent(event, c.at_end, c.what);
    }
}

// An Esc followed at once by something that is not a key sequence (a mouse
// report while the mouse moves, a stray byte after ESC O) stays a key.
TEST(TerminalInputTest, EscBeforeANonKeySequenceIsNotLost) {
    // "ESC ESC [ A" is one Alt+Up event, but when the second Esc starts a mouse or focus report
    // the first comes out alone as key 27.
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<Expected> events;
    } const cases[] = {
        {"Esc then a mouse move",
         "\x1b\x1b[<35;3;4M",
         {KeyChar(27), {InputEvent::kMouseMove, 0, 0, kNoMods, 0, 4, 3}}},
        {"Esc then a focus report", "\x1b\x1b[I", {KeyChar(27), Nothing()}},
        {"Alt+Shift+O then Esc Up", "\x1bO\x1b[A", {KeyScan(0x18, kShift | kAlt), KeyScan(0x48)}},
        {"Alt+Shift+O then Enter", "\x1bO\r", {KeyScan(0x18, kShift | kAlt), KeyChar(13)}},
    };
    for (const Case& c : cases) {
        std::size_t at = 0;
        for (const Expected& e : c.events) {
            InputEvent event;
            const std::size_t used = Decode(c.bytes.substr(at), false, event);
            // A 0 would leave the offset unchanged on bytes that are all there; the assertion ends
            // the case rather than check one event twice.
            ASSERT_GT(used, 0u) << c.what << " at byte " << at;
            ExpectEvent(event, e, std::string(c.what) + " at byte " + std::to_string(at));
            at += used;
        }
        EXPECT_EQ(at, c.bytes.size()) << c.what;
    }
}

TEST(TerminalInputTest, BurstsDecodeOneEventAtATime) {
    // Six bytes of Ctrl+Left, one of "a", three of the euro sign and nine of a mouse release, then
    // a lone Esc at byte 19.
    const std::string burst = "\x1b[1;5Da\xE2\x82\xAC\x1b[<0;2;3m\x1b";
    const Expected expected[] = {KeyScan(0x4B, kCtrl),
                                 KeyChar('a'),
                                 KeyChar(0xD5),
                                 {InputEvent::kMouseRelease, 0, 0, kNoMods, 1, 3, 2}};
    std::size_t at = 0;
    for (const Expected& e : expected) {
        InputEvent event;
        const std::size_t used = Decode(burst.substr(at), false, event);
        ASSERT_GT(used, 0u) << "at byte " << at;
        ExpectEvent(event, e, "at byte " + std::to_string(at));
        at += used;
    }
    InputEvent event;
    EXPECT_EQ(Decode(burst.substr(at), false, event), 0u);  // the last Esc waits
}

}  // namespace

// Parameter bytes that keep coming after ESC [ or ESC O, with no final byte,
// are no key: the decoder never waits for more than kMaxSequenceBytes of
// them, so the caller's buffer cannot grow with such input. A real sequence
// of the longest kind is still read whole.
TEST(TerminalInputTest, AnEndlessSequenceIsDroppedAtItsLimit) {
    for (const char* introducer : {"\x1B[", "\x1BO", "\x1B\x1B["}) {
        SCOPED_TRACE(introducer);
        std::string bytes = introducer;
        InputEvent event;
        // Every prefix up to kMaxSequenceBytes - 1 bytes long must return 0.
        while (bytes.size() < kMaxSequenceBytes - 1) {
            bytes += bytes.size() % 2 == 0 ? "1" : ";";
            ASSERT_EQ(Decode(bytes, false, event), 0u) << bytes.size() << " bytes wait";
        }
        bytes += std::string(3 * kMaxSequenceBytes, '1');
        std::size_t taken = 0;
        // Never more than the limit is held waiting.
        while (bytes.size() - taken >= kMaxSequenceBytes) {
            const std::size_t used = Decode(bytes.substr(taken), false, event);
            ASSERT_GT(used, 0u) << "at " << taken;
            ASSERT_LE(used, kMaxSequenceBytes + 1);  // with an Esc before the sequence
            // Giving up the run must not turn its leading Esc into an Esc key press.
            if (event.kind == InputEvent::kKey) {
                EXPECT_NE(event.character, 27) << "at " << taken;
            }
            taken += used;
        }
    }
    InputEvent event;
    // Eleven bytes with the largest cell the screen has, column 80 and row 25.
    const std::string mouse = "\x1B[<0;80;25M";
    EXPECT_EQ(Decode(mouse, false, event), mouse.size());
    EXPECT_EQ(event.kind, InputEvent::kMouseMove);
}
