#include "app/text_stack.h"

#include <cstddef>

namespace {

Text text_stack;

constexpr std::size_t kMaxEntry = 0xFFFF;  // what 2 length bytes can say

}  // namespace

void PushText(const Text& text) {
    // A longer text would not fit its length bytes; it is cut rather than
    // letting a wrong length corrupt every entry below it.
    std::size_t length = text.size() < kMaxEntry ? text.size() : kMaxEntry;
    text_stack.append(text, 0, length);
    text_stack.push_back(static_cast<char>(length & 0xFF));
    text_stack.push_back(static_cast<char>(length >> 8));
}

Text PopText() {
    // Popping an empty stack gives the empty text and leaves it empty.
    if (text_stack.size() < 2) {
        text_stack.clear();
        return Text();
    }
    std::size_t end = text_stack.size() - 2;
    std::size_t length = static_cast<unsigned char>(text_stack[end]) |
                         static_cast<std::size_t>(static_cast<unsigned char>(text_stack[end + 1]))
                             << 8;
    if (length > end) length = end;
    Text text = text_stack.substr(end - length, length);
    text_stack.resize(end - length);
    return text;
}
