// Property: the terminal input decoder gives the same events for a stream of
// bytes however the stream is split into reads (one byte at a time, or at
// any points), as long as each part arrives before the escape delay runs
// out; it always moves on once nothing more is coming (no hang: a call with
// at_end takes at least one byte), never takes more than it was given, and
// gives only events the program can use (a key with its character or scan
// code, a mouse event on a cell of the 80 x 25 screen). No crash.
//
// Input: one byte choosing how the stream is split, then the stream.
#include <cstdint>
#include <string>
#include <vector>

#include "console/terminal_input.h"
#include "fuzz_support.h"

namespace {

std::string Describe(const InputEvent& e) {
    return "kind " + std::to_string(e.kind) + " char " + std::to_string(e.character) + " scan " +
           std::to_string(e.scan) + " button " + std::to_string(e.button) + " cell " +
           std::to_string(e.row) + "," + std::to_string(e.column) + " mods " +
           std::to_string(e.shift) + std::to_string(e.left_ctrl) + std::to_string(e.right_ctrl) +
           std::to_string(e.left_alt) + std::to_string(e.right_alt);
}

void CheckEvent(const InputEvent& e) {
    switch (e.kind) {
        case InputEvent::kNone:
            break;
        case InputEvent::kKey:
            FUZZ_CHECK(e.character != 0 || e.scan != 0, "a key without a code: " + Describe(e));
            FUZZ_CHECK(e.character == 0 || e.scan == 0, "a key with two codes: " + Describe(e));
            break;
        case InputEvent::kMouseMove:
        case InputEvent::kMouseRelease:
            FUZZ_CHECK(e.row >= 1 && e.row <= 25 && e.column >= 1 && e.column <= 80,
                       "a mouse event off the screen: " + Describe(e));
            FUZZ_CHECK(e.kind == InputEvent::kMouseMove || e.button == 1 || e.button == 2,
                       "a release of no button: " + Describe(e));
            break;
        default:
            FUZZ_CHECK(false, "an unknown kind: " + Describe(e));
    }
}

// What a reader holding pending bytes does: decodes while it can, and once
// nothing more will come, with at_end, until the pending bytes are gone.
void Drain(std::string& pending, bool at_end, std::vector<std::string>& events) {
    while (!pending.empty()) {
        InputEvent event;
        const std::size_t used = DecodeTerminalInput(
            reinterpret_cast<const unsigned char*>(pending.data()), pending.size(), at_end, event);
        FUZZ_CHECK(used <= pending.size(), "took more than it was given");
        if (used == 0) {
            FUZZ_CHECK(!at_end, "no progress at the end of the input");
            return;
        }
        CheckEvent(event);
        events.push_back(Describe(event));
        pending.erase(0, used);
    }
}

std::vector<std::string> Decode(const std::string& stream, std::uint8_t split) {
    std::vector<std::string> events;
    std::string pending;
    std::uint32_t state = split * 2654435761u + 1;
    for (std::size_t at = 0; at < stream.size();) {
        std::size_t part = 1;
        if (split != 0) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            part = 1 + state % 12;
        }
        pending += stream.substr(at, part);
        at += part;
        Drain(pending, false, events);
    }
    Drain(pending, true, events);
    return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputReader input(data, size);
    const std::uint8_t split = input.Byte();
    const std::string stream = input.Rest();

    std::vector<std::string> whole;
    std::string pending = stream;
    Drain(pending, false, whole);
    Drain(pending, true, whole);

    const std::vector<std::string> parts = Decode(stream, split);
    std::string a, b;
    for (const std::string& e : whole) a += e + "\n";
    for (const std::string& e : parts) b += e + "\n";
    FUZZ_CHECK(parts == whole,
               "split " + std::to_string(split) + " gives\n" + b + "whole gives\n" + a);
    if (split != 0) FUZZ_CHECK(Decode(stream, 0) == whole, "one byte at a time differs");
    return 0;
}
