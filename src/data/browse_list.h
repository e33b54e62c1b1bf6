// The list behind a browse window: the line file TempDir + "Browse.tmp" and
// the records that feed it. Lines are produced only when the window first
// needs them and appended to the file; every later visit reads them back
// from the file, without record manager calls.
//
// The file is a chain of entries, appended in key order, positions counted
// from 1 (the first byte is position 1):
//   0  int32  position of the previous entry, 0 for the first
//   4  int32  position of the line's record in the data file, 0 for none
//   8  int16  length L of the text
//  10  L      the line text, without trailing blanks
// Integers are little-endian and signed. The back links let the window walk
// backwards; forward, the next entry follows right after the text.
//
// Not for use outside the browse (src/data/browse*.cpp).
#pragma once

#include <cstdint>
#include <cstdio>

#include "app/basic_types.h"

constexpr std::int32_t kBrowseHeaderSize = 10;

struct BrowseList {
    // Where the lines come from. file_id 0 or a list that cannot keep its
    // file reads no records at all.
    std::int16_t browse_number = 0;
    std::int16_t file_id = 0;
    std::int16_t key_number = 0;
    Text lower_limit;

    std::FILE* file = nullptr;
    std::int32_t file_size = 0;      // bytes in the line file
    std::int32_t read_position = 1;  // where the next fetch reads
    std::int32_t last_written = 0;   // the next entry's back link

    // The current entry. found is false when the last fetch found no entry
    // (an empty list, or the end of a list whose records gave out): its
    // header is then all zeros and its text empty.
    std::int32_t position = 1;
    std::int32_t back_link = 0;
    std::int32_t record_position = 0;
    Text text;
    bool found = false;

    bool at_first = true;  // the current entry has no back link
    bool at_end = false;   // it is the last entry and no records remain
    bool no_more = false;  // the data file gives no more lines
    bool first_read_done = false;
    // The status of the read that ended the records when it failed
    // (ReadFailed), else 0: the list then stops short of the file's end.
    std::int16_t failed_read = 0;
};

// Opens the line file at path for reading and writing; emptied first when
// empty_first, else kept (and created when missing). The lines are the
// operator's data, so it is a private file of the terminal
// (app/safe_files.h): a link or another user's file at the path is never
// opened. A file that cannot be opened gives a list with no entries and no
// record reads; false then.
bool OpenBrowseList(BrowseList& list, const Text& path, bool empty_first);

// Closes the line file and deletes it.
void CloseBrowseList(BrowseList& list, const Text& path);

// Makes the entry at list.read_position the current one. At the end of the
// file, while records remain, reads records until one gives a non-empty line
// and appends it; an Esc found waiting on the keyboard meanwhile ends the
// records (other keys found there are dropped). Afterwards read_position is
// just past the current entry.
void FetchBrowseEntry(BrowseList& list);

// Moves the current entry by count entries (backward when negative), fewer
// when the first or the last entry comes first. Returns the number of moves
// made, with the sign of count. A move that finds no entry is not made: the
// entry before it stays current.
std::int32_t StepBrowseEntries(BrowseList& list, std::int32_t count);

// Reads only the header of the entry at position: its back link and the
// position of the entry after it. False when position holds no whole entry.
bool PeekBrowseEntry(const BrowseList& list, std::int32_t position, std::int32_t& back_link,
                     std::int32_t& next_position);
