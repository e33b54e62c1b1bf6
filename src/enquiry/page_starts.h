// Where each page of the receipts list starts, so that PgUp and PgDn find a
// page again. Pages 1 to 22 keep their key in PageStartKeys (the form
// tables' page-start table); later pages in this module's own table. Every
// page also keeps how many receipts with the very same key come before its
// first one: the receipts key allows duplicates, and a read by key lands on
// the first of them.
#pragma once

#include <cstdint>

#include "app/basic_types.h"

// Page 1 starts at first_key with nothing before it; every other page is
// forgotten (entries 2 to 22 of PageStartKeys become blank).
void ResetPageStarts(const Text& first_key);

// Records where page (1 or above) starts: the key image of its first receipt
// (cut or blank-padded to 9 bytes) and the receipts with that key before it.
void RecordPageStart(std::int16_t page, const Text& key_image, std::int32_t same_key_before);

// Whether page has a recorded start; its key and count (empty and 0 when not).
bool PageStartRecorded(std::int16_t page);
Text PageStartKey(std::int16_t page);
std::int32_t PageStartSameKeyBefore(std::int16_t page);
