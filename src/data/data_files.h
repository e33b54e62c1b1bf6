// The program's data files: the table of open files (40 slots), opening a
// file under a caller-chosen identifier (creating it from its dictionary
// ddf\<name>.xdf when missing), closing them all, and key information.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "app/basic_types.h"

// File identifiers of the program's four data files.
constexpr std::int16_t kOwnersFile = 505;    // DADES\PropietV
constexpr std::int16_t kEstatesFile = 506;   // DADES\FinquesV
constexpr std::int16_t kUnitsFile = 507;     // DADES\DepartaV
constexpr std::int16_t kReceiptsFile = 509;  // DADES\CobramV

// Statuses of our own, besides the record manager's.
constexpr std::int16_t kStatusNotOpen = 3;
constexpr std::int16_t kStatusAlreadyOpen = 1002;
constexpr std::int16_t kStatusTableFull = 1003;
constexpr std::int16_t kStatusNoSuchKey = 1004;

// The record variables: every record read from a file lands in the one
// registered for it.
extern char OwnerRecord[324];
extern char EstateRecord[204];
extern char UnitRecord[448];
extern char ReceiptRecord[44];

// Opens the file at path (RootDir + "DADES\FinquesV" ...; ".dat" added when
// the last component has no extension) and registers it under file_id with
// its record variable. Status 0 on success, 1002 when file_id is already
// open, 1003 when the table is full. A file the record manager refuses ends
// the program after a message box; this does not return then.
void OpenDataFile(std::int16_t file_id, const Text& path, std::span<char> record_variable,
                  std::int16_t& status);

// Closes every data file of the process and empties the table; the record
// manager's status (0 on success; the table is left as it was otherwise).
void CloseDataFiles(std::int16_t& status);

// The slot 1..40 holding file_id; else minus the highest-numbered free slot;
// 0 when there is none.
std::int16_t FindFileSlot(std::int16_t file_id);

// The length of key key_number and the record length of the file; both 0
// when the file is not open, key_length 0 when it has no such key.
void GetKeyInfo(std::int16_t file_id, std::int16_t key_number, std::int16_t& key_length,
                std::int32_t& record_length);

// The owner name every data file is opened with: four characters,
// assembled when first asked for.
Text DataOwnerName();

// Seam for tests: after the box of a refused open has closed and the data
// files are closed, the program ends through the end hook
// (EndProgramWithMessage when nullptr); a hook that returns makes
// OpenDataFile return the refusal's status.
using DataEndHook = void (*)(const Text& message);
void SetDataEndHook(DataEndHook hook);
