// Reading records of an open data file: by key value, by stepping along the
// current key, by physical position; key images in the record manager's
// order; lock modes with a waiting retry and its message. Implemented by
// record_ops.cpp and lock_retry.cpp (lock modes and the retrying call).
#pragma once

#include <cstdint>

#include "app/basic_types.h"

// Reads by key_number: direction 0 the record whose key equals key_value,
// above 0 the first record whose key is greater or equal, below 0 the last
// whose key is less or equal. Makes key_number the file's current key. The
// record lands in the file's record variable. Status 0, 3 (not open), 1004
// (no such key) or a record manager status (no record).
void ReadByKey(std::int16_t file_id, std::int16_t key_number, const Text& key_value,
               std::int16_t direction, std::int16_t& status);

// Moves count records forward (positive) or backward along the current key;
// only the record reached at the end lands in the record variable.
void StepRecords(std::int16_t file_id, std::int16_t count, std::int16_t& status);

// position 0: the physical position of the current record (0 when none).
// Otherwise reads the record at that position and returns the status.
std::int32_t ReadAtPosition(std::int16_t file_id, std::int32_t position);

// key_value converted for the file's current key so that byte order is key
// order; unchanged when the file is not open.
Text KeyImage(const Text& key_value, std::int16_t file_id);

// KeyImage of the file's current key value; empty when the file is not open.
Text CurrentKeyImage(std::int16_t file_id);

// Sets or pushes ("+") or pops ("-") the file's lock mode: letters as the
// lock-mode stack rules say. status becomes 3 only when the file is not open.
void SetLockMode(std::int16_t file_id, const Text& letters, std::int16_t& status);

// The one record manager call of ReadByKey and StepRecords for the file in
// slot (1..40): adds the lock bias to operation when the file's lock mode
// asks for locks, passes the record variable and the current key, and
// copies back what the call returned. In lock mode 1 a locked record or file
// (84, 85) is tried again after 1 to 10001 ms, with a message box from the
// second attempt on, until another status comes back.
void CallWithLockRetry(std::int16_t slot, std::int16_t& operation, std::int16_t& status);
