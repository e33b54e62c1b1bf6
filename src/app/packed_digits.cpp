#include "app/packed_digits.h"

#include <cstddef>

namespace {

int DigitValue(char c) {
    return (c >= '0' && c <= '9') ? c - '0' : 0;
}

}  // namespace

Text PackDigits(const Text& digits) {
    const std::size_t n = digits.size();

    // Right-align the trimmed digits in a field as wide as the argument, so a
    // left-aligned code with trailing blanks packs like its zero-padded form.
    std::size_t first = digits.find_first_not_of(' ');
    Text aligned(n, '0');
    if (first != Text::npos) {
        std::size_t last = digits.find_last_not_of(' ');
        std::size_t length = last - first + 1;
        aligned.replace(n - length, length, digits, first, length);
    }

    Text packed;
    packed.reserve((n + 1) / 2);
    for (std::size_t i = 0; i < n; i += 2) {
        int high = DigitValue(aligned[i]);
        int low = i + 1 < n ? DigitValue(aligned[i + 1]) : 0;
        packed.push_back(static_cast<char>(128 | (10 * high + low)));
    }
    return packed;
}

Text UnpackDigits(const Text& packed) {
    Text digits;
    digits.reserve(packed.size() * 2);
    for (char byte : packed) {
        int value = (static_cast<unsigned char>(byte) & 127) % 100;
        digits.push_back(static_cast<char>('0' + value / 10));
        digits.push_back(static_cast<char>('0' + value % 10));
    }
    return digits;
}
