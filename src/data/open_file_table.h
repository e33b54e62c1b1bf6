// The open-file table shared by the data modules (data_files.cpp opens and
// closes, record_ops.cpp and lock_retry.cpp read and move): 40 slots, a free
// slot has identifier 0. Not for use outside src/data. Implemented by
// data_files.cpp and lock_retry.cpp (ForgetLockModes).
#pragma once

#include <cstdint>
#include <span>

#include "app/basic_types.h"

constexpr std::int16_t kFileSlots = 40;
// Every record manager call gets buffers of these sizes, so no record and no
// key may be longer.
constexpr std::uint32_t kDataBufferSize = 1536;
constexpr std::uint32_t kKeyBufferSize = 256;
constexpr std::uint32_t kMaxKeyLength = 255;

// The lock mode of an open file (SetLockMode letters "D", "A", "B"); a file
// is opened without locks.
enum class LockMode : std::int16_t {
    kNone = 0,
    kLockAndWait = 1,  // a locked record or file is tried again until free
    kLockNoWait = 2,   // a locked record or file is reported to the caller
};

struct FileSlot {
    std::int16_t file_id = 0;
    Text path;  // as the caller gave it to OpenDataFile, for messages
    char position_block[128] = {};
    std::span<char> record;          // the caller's record variable
    std::int32_t record_length = 0;  // as Stat reports it
    std::int16_t key_number = 0;     // the current key
    Text key_value;                  // as long as the current key
    LockMode lock_mode = LockMode::kNone;
};

// Shows the message in a box at row, beeps, drops the keys typed before it
// and closes the box on the next key.
void ShowBoxUntilKey(std::int16_t row, const Text& message);

// Slot 1..40; the caller has checked the number (FindFileSlot).
FileSlot& SlotAt(std::int16_t slot);

// The bytes copied between a data buffer and the record variable: the record
// length, but never more than the buffer or the caller's variable holds.
std::uint32_t RecordBytes(const FileSlot& slot);

// The Stat answer of the slot's file in a 1536-byte buffer (zeros where
// the record manager wrote nothing, so a failed Stat reads as no keys).
struct StatReply {
    unsigned char bytes[kDataBufferSize] = {};
    std::uint16_t At16(std::uint32_t offset) const;
};
void ReadStat(FileSlot& slot, StatReply& answer);

// Drops every entry of the lock-mode stack: once the table is emptied its
// entries would name slots that other files may take.
void ForgetLockModes();

// RecordCall for reads of the data modules. A data server that cannot be
// reached (status 95) ends the program after a message box naming the
// server and the error, as a refused open does; when a test's end hook lets
// the program go on, the status is returned.
std::int16_t DataRecordCall(std::int16_t operation, char* position_block, char* data,
                            std::uint32_t& data_length, char* key, std::uint8_t key_length,
                            std::int8_t key_number);
