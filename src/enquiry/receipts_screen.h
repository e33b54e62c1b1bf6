// The pending and returned receipts of the estate in EstateRecord, two to a
// line, 38 to a page, paged with PgUp and PgDn, with page number and total.
#pragma once

// Shows the screen and returns when the operator presses Esc. The list area
// (rows 5 to 24) is cleared before it returns.
//
// Needs the owners (505) and receipts (509) files open and EstateRecord
// holding the estate. A read that finds nothing more ends the list without
// a message; one that fails (an I/O error, a damaged file) ends it too, but
// the total is labelled "TOTAL INCOMPLET" and a box names the file and the
// status, each time that last page is shown. An owner that cannot be read
// gives a blank name. The total on the last page
// is the sum of every listed receipt of the estate, each counted once
// however the operator paged; every page can be reached, also beyond the 22
// page starts PageStartKeys holds. Nothing is written to any file.
void ShowEstateReceipts();
