// A read that ends a list of records before its end. Not found and end of
// file only mean that nothing more is there; any other status (an I/O
// error or a damaged file, 2; a record locked elsewhere ...) means the list
// stopped short, and the operator must know that what is shown is not all.
#pragma once

#include <cstdint>

// True when a read ending with status stopped short of the list's end: not
// 0, not "key not found" (4), not "end of file" (9).
bool ReadFailed(std::int16_t status);

// Tells the operator that a read of the file failed: a box in the session
// language naming the file (as it was opened) and the status, a beep; it
// closes on the next key (keys typed before it are discarded).
void ReportReadFailure(std::int16_t file_id, std::int16_t status);
