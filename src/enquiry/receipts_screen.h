// The pending and returned receipts of the estate in EstateRecord, two to a
// line, 38 to a page, paged with PgUp and PgDn, with page number and total.
#pragma once

// Shows the screen and returns when the operator presses Esc. The list area
// (rows 5 to 24) is cleared before it returns.
void ShowEstateReceipts();
