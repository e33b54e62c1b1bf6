// Reader of item text files (the language file, the form file): a sequence
// of text and number items separated by commas or line ends (CR LF or LF; a
// last line without its line end still counts).
//
// - Blanks (spaces and tabs) before an item are skipped.
// - A text item in double quotes runs to the closing quote; what follows the
//   quote up to the next comma or line end is dropped. A quote left open ends
//   at the line end, so it never swallows the rest of the file.
// - An unquoted text item runs to the next comma or line end. Blanks before a
//   comma belong to it, blanks before a line end do not; tabs are dropped.
// - A number item ends at a comma, a blank or a line end; it is read as a
//   decimal number, rounded to the nearest integer (halves to even) and
//   clamped to the 16-bit range. A text where a number belongs reads as 0.
// - An empty item (two separators in a row, a blank line) reads as the empty
//   text or 0.
// Nothing here fails: bad input gives odd items, never a crash or a hang.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "app/basic_types.h"

class ItemReader {
  public:
    explicit ItemReader(Text content) : content_(std::move(content)) {}

    // Reads the next text item into out. False (out empty) when the content
    // had already ended.
    bool ReadText(Text& out);

    // Reads the next number item into out. False (out 0) when the content had
    // already ended.
    bool ReadNumber(std::int16_t& out);

    // True when nothing is left to read.
    bool AtEnd() const { return position_ >= content_.size(); }

    // The rest of the current line from the read position, without its line
    // end; nothing is consumed. Lets a caller recognise comment lines.
    Text PeekLine() const;

    // Moves the read position past the next line end (or to the end).
    void SkipLine();

  private:
    bool AtLineEnd() const;
    void SkipBlanks();
    void ConsumeLineEnd();
    // After an item: moves past the comma or line end that closes it.
    void FinishItem();
    Text ReadQuoted();

    Text content_;
    std::size_t position_ = 0;
};

// The numeric value of the number at the start of text, as the suite's
// programs read numbers from their texts: leading blanks skipped, then an
// optional sign, digits, an optional decimal point with digits and an
// optional exponent (E or D). 0 when the text does not start with a number.
double LeadingNumber(const Text& text);

// value rounded to the nearest integer (halves to even) and clamped to
// -32768..32767; a value that is not a number gives 0.
std::int16_t RoundToInt16(double value);
