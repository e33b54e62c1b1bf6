/*
 * ItemReader keeps its own copy of the content and one read position. Each Read call skips blanks,
 * collects one item, then lets FinishItem step over the comma or line end that closes it, so items
 * come out in file order. Number items go through LeadingNumber and RoundToInt16, which callers
 * can also use on their own.
 */
#include "app/item_reader.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsLineEndChar(char c) {
    return c == '\r' || c == '\n';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

bool ItemReader::AtLineEnd() const {
    return AtEnd() || IsLineEndChar(content_[position_]);
}

void ItemReader::SkipBlanks() {
    while (!AtEnd() && IsBlank(content_[position_])) ++position_;
}

void ItemReader::ConsumeLineEnd() {
    if (AtEnd()) return;
    if (content_[position_] == '\r') {
        ++position_;
        if (!AtEnd() && content_[position_] == '\n') ++position_;
    } else if (content_[position_] == '\n') {
        ++position_;
    }
}

// Blanks are skipped first, so in "5 ,6" the comma still closes item 5 instead of reading as an
// empty item; in "5 6" nothing is consumed and 6 is the next item.
void ItemReader::FinishItem() {
    SkipBlanks();
    if (AtEnd()) return;
    if (content_[position_] == ',')
        ++position_;
    else
        ConsumeLineEnd();
}

Text ItemReader::ReadQuoted() {
    ++position_;  // the opening quote
    Text text;
    while (!AtLineEnd() && content_[position_] != '"') text.push_back(content_[position_++]);
    // When the line ended before a closing quote, the position stays on the line end, and
    // FinishItem consumes it.
    if (!AtLineEnd()) {
        ++position_;  // the closing quote
        // Anything between the closing quote and the separator is not part
        // of the item.
        while (!AtLineEnd() && content_[position_] != ',') ++position_;
    }
    return text;
}

bool ItemReader::ReadText(Text& out) {
    out.clear();
    SkipBlanks();
    if (AtEnd()) return false;
    if (content_[position_] == '"') {
        out = ReadQuoted();
    } else {
        while (!AtLineEnd() && content_[position_] != ',') {
            char c = content_[position_++];
            if (c != '\t') out.push_back(c);
        }
        // Trailing spaces are trimmed only at a line end: "ab ,c" gives "ab " but "ab  " at the
        // end of a line gives "ab".
        if (AtLineEnd()) out.erase(out.find_last_not_of(' ') + 1);
    }
    FinishItem();
    return true;
}

bool ItemReader::ReadNumber(std::int16_t& out) {
    out = 0;
    SkipBlanks();
    if (AtEnd()) return false;
    Text token;
    if (content_[position_] == '"') {
        token = ReadQuoted();
    } else {
        while (!AtLineEnd() && content_[position_] != ',' && !IsBlank(content_[position_]))
            token.push_back(content_[position_++]);
    }
    // For example, the token "12.5" gives 12.5, which rounds to 12; the token "x" gives 0.
    out = RoundToInt16(LeadingNumber(token));
    FinishItem();
    return true;
}

Text ItemReader::PeekLine() const {
    std::size_t end = position_;
    while (end < content_.size() && !IsLineEndChar(content_[end])) ++end;
    return content_.substr(position_, end - position_);
}

void ItemReader::SkipLine() {
    while (!AtLineEnd()) ++position_;
    ConsumeLineEnd();
}

double LeadingNumber(const Text& text) {
    std::size_t i = text.find_first_not_of(" \t");
    if (i == Text::npos) return 0;

    // Copy only the characters that make up the number, so strtod sees a
    // plain decimal number (no hexadecimal, no "inf" or "nan").
    Text number;
    if (text[i] == '+' || text[i] == '-') number.push_back(text[i++]);
    std::size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) number.push_back(text[i++]), ++digits;
    if (i < text.size() && text[i] == '.') {
        number.push_back(text[i++]);
        while (i < text.size() && IsDigit(text[i])) number.push_back(text[i++]), ++digits;
    }
    // A sign or point with no digits, such as "-." or ".", gives 0 rather than handing strtod
    // nothing to read.
    if (digits == 0) return 0;
    // A D exponent is rewritten as "e" for strtod, so "1.5D2" reads as 150. An exponent without
    // digits, as in "3E+", is left off, so that text reads as 3.
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        std::size_t j = i + 1;
        Text exponent = "e";
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent.push_back(text[j++]);
        if (j < text.size() && IsDigit(text[j])) {
            while (j < text.size() && IsDigit(text[j])) exponent.push_back(text[j++]);
            number += exponent;
        }
    }
    return std::strtod(number.c_str(), nullptr);
}

std::int16_t RoundToInt16(double value) {
    if (std::isnan(value)) return 0;
    // nearbyint follows the current rounding mode; under the default mode 2.5 gives 2 and 3.5
    // gives 4. The comparisons below also clamp infinities: 40000.0 gives 32767.
    double rounded = std::nearbyint(value);
    if (rounded <= std::numeric_limits<std::int16_t>::min())
        return std::numeric_limits<std::int16_t>::min();
    if (rounded >= std::numeric_limits<std::int16_t>::max())
        return std::numeric_limits<std::int16_t>::max();
    return static_cast<std::int16_t>(rounded);
}
