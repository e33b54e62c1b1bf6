#include "enquiry/receipts_screen.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "app/language.h"
#include "app/packed_digits.h"
#include "console/colour_schemes.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "data/data_files.h"
#include "data/read_failure.h"
#include "data/record_layouts.h"
#include "data/record_ops.h"
#include "enquiry/page_starts.h"
#include "format/dates.h"
#include "format/number_format.h"

namespace {

namespace est = layout::estate;
namespace own = layout::owner;
namespace rec = layout::receipt;

constexpr std::int16_t kPageSize = 38;
constexpr std::int16_t kFirstListRow = 5;
constexpr std::int16_t kRightHalf = 41;
constexpr std::int16_t kStateOffset = 28;  // state text from column c + 28
constexpr char kAmountMask[] = "ZZ,ZZZ,ZZ9";
// A receipt's amount that its ten columns cannot show whole runs on into
// the two blanks before the state text, keeping one of them when it can.
constexpr std::size_t kReceiptAmountRoom = 11;
constexpr std::size_t kReceiptAmountMostRoom = 12;

// Screen state, set up again each time the screen is entered.
std::int16_t PageNumber = 1;
std::int16_t PageReceiptCount = 0;
double ReceiptsTotal = 0;  // the receipts of pages 1 .. pages_counted
bool ListEnded = false;

// The status of the read that ended the list when it failed (ReadFailed),
// else 0: the list then stops short of the estate's last receipt, and its
// total is not the estate's.
std::int16_t failed_read = 0;
Text OfferedKeys;

// Pages are reached only one at a time from page 1, so the pages already
// shown are 1 .. pages_counted: their receipts are in ReceiptsTotal, and
// showing one of them again adds nothing.
std::int16_t pages_counted = 0;

// The estate's code, the first 2 bytes of its receipts' key.
Text estate_code;

// The key of the receipt last read and how many receipts before it, in key
// order, have the very same key.
Text last_key;
std::int32_t same_key_run = 0;

// The translated texts of this entry.
Text page_mask, pending_text, returned_text, total_label, incomplete_total_label;

void NoteReceiptRead() {
    Text key(ReceiptRecord, rec::kKeySize);
    same_key_run = key == last_key ? same_key_run + 1 : 0;
    last_key = std::move(key);
}

bool IsEstateReceipt(std::int16_t status) {
    return status == 0 && std::memcmp(ReceiptRecord, estate_code.data(), rec::kCodeSize) == 0;
}

bool IsListed() {
    const char state = ReceiptRecord[rec::kState];
    return state == 'P' || state == 'D';
}

// From the receipt just read (status of its read), passes over the estate's
// receipts in other states, so that the list is known to have ended as soon
// as no further receipt of the estate will be shown: a full page is then the
// last one and no empty page follows it.
void SettleOnListedReceipt(std::int16_t status) {
    if (status == 0) NoteReceiptRead();
    while (IsEstateReceipt(status) && !IsListed()) {
        StepRecords(kReceiptsFile, 1, status);
        if (status == 0) NoteReceiptRead();
    }
    ListEnded = !IsEstateReceipt(status);
    failed_read = ListEnded && ReadFailed(status) ? status : 0;
}

// Reads the first receipt of a page whose start was recorded: the read by
// key lands on the first receipt with that key, and the receipts with the
// same key that belong to earlier pages are stepped over.
void PositionAtPage(std::int16_t page) {
    const std::int32_t same_key_before = PageStartSameKeyBefore(page);
    std::int16_t status = 0;
    ReadByKey(kReceiptsFile, 0, PageStartKey(page), 1, status);
    last_key.clear();
    if (status == 0 && same_key_before > 0) {
        NoteReceiptRead();
        for (std::int32_t left = same_key_before; status == 0 && left > 0;) {
            const std::int32_t step = std::min<std::int32_t>(left, 32767);
            StepRecords(kReceiptsFile, static_cast<std::int16_t>(step), status);
            left -= step;
        }
        // The receipt reached is noted below, as the last of the run.
        same_key_run = same_key_before - 1;
    }
    SettleOnListedReceipt(status);
}

void WriteNameLine() {
    SetColourScheme("rh");
    MoveCursor(2, 37);
    if (EstateRecord[est::kNameChoice] != 'P') {
        WriteText(" " + Text(EstateRecord + est::kName, est::kNameSize) + " ");
        return;
    }
    std::memset(OwnerRecord + own::kName, ' ', own::kNameSize);
    std::int16_t status = 0;
    ReadByKey(kOwnersFile, 0, Text(EstateRecord + est::kOwner, est::kOwnerSize), 0, status);
    WriteText(" " + Text(OwnerRecord + own::kName, own::kNameSize) + " ");
}

void WriteReceipt() {
    ++PageReceiptCount;
    const std::int16_t row = static_cast<std::int16_t>(kFirstListRow + (PageReceiptCount - 1) / 2);
    const std::int16_t column = PageReceiptCount % 2 == 1 ? 1 : kRightHalf;
    std::int32_t amount = 0;
    std::memcpy(&amount, ReceiptRecord + rec::kAmount, sizeof amount);
    const Text code = UnpackDigits(Text(ReceiptRecord, rec::kEstate + 2 * rec::kCodeSize));
    Text shown_amount = FormatWholeAmount(kAmountMask, amount, kReceiptAmountRoom);
    if (shown_amount.empty())
        shown_amount = FormatWholeAmount(kAmountMask, amount, kReceiptAmountMostRoom);
    if (shown_amount.empty()) shown_amount = FormatAmount(kAmountMask, amount);
    MoveCursor(row, column);
    WriteText(code.substr(code.size() - 3) + "  " +
              FormatDate(Text(ReceiptRecord + rec::kDate, rec::kDateSize), 0, "dma") + " " +
              shown_amount);
    TabTo(static_cast<std::int16_t>(column + kStateOffset));
    WriteText(ReceiptRecord[rec::kState] == 'P' ? pending_text : returned_text);
    if (PageNumber > pages_counted) ReceiptsTotal += amount;
}

void WritePageLabel() {
    MoveCursor(1, 67);
    SetColourScheme("n");
    WriteText(FormatNumber(page_mask, PageNumber));
    SetColourScheme("h");
}

// Lists from the current receipt to the foot of the page.
void ListPage() {
    const bool first_showing = PageNumber > pages_counted;
    while (!ListEnded) {
        if (PageReceiptCount == 0) {
            WritePageLabel();
            if (PageNumber > 1) {
                RecordPageStart(PageNumber, CurrentKeyImage(kReceiptsFile), same_key_run);
            }
        }
        WriteReceipt();
        std::int16_t status = 0;
        StepRecords(kReceiptsFile, 1, status);
        SettleOnListedReceipt(status);
        if (PageReceiptCount >= kPageSize) break;
    }
    if (first_showing) pages_counted = PageNumber;
}

// Writes the total after the last receipt: beside it when it stands in the
// left half, else in the right half of the next row. A total too large for
// its ten columns takes the rest of the row. A list cut short by a failed
// read says so in the label, in place of "TOTAL".
void WriteTotal() {
    if (PageReceiptCount % 2 == 0) NewLine();
    MoveCursor(CursorRow(), kRightHalf);
    SetColourScheme("n");
    const Text& label = failed_read != 0 ? incomplete_total_label : total_label;
    const int room = ScreenColumns() - kRightHalf + 1 - static_cast<int>(label.size());
    Text total =
        FormatWholeAmount(kAmountMask, ReceiptsTotal, static_cast<std::size_t>(std::max(room, 0)));
    if (total.empty()) total = FormatAmount(kAmountMask, ReceiptsTotal);
    WriteText(label + total);
}

// Waits for one of the offered keys; other keys and clicks change nothing.
KeyCode WaitForOfferedKey(bool page_up, bool page_down) {
    OfferedKeys = "1b";
    if (page_up) OfferedKeys += ",4900";
    if (page_down) OfferedKeys += ",5100";
    SetExitKeys("a", OfferedKeys);
    FlushInput();
    std::int16_t key = 0;
    for (;;) {
        WaitKeyOrClick(key);
        if (key == keys::kEsc || (page_up && key == keys::kPgUp) ||
            (page_down && key == keys::kPgDn)) {
            break;
        }
    }
    SetExitKeys("e", "");
    return key;
}

void ClearListArea() {
    MoveCursor(kFirstListRow, 1);
    for (int row = 0; row < 20; ++row) WriteText(Text(80, ' '));
}

}  // namespace

void ShowEstateReceipts() {
    PageNumber = 1;
    ReceiptsTotal = 0;
    PageReceiptCount = 0;
    ListEnded = false;
    pages_counted = 0;
    page_mask = TranslateText("PANTALLA ZZZ9");
    pending_text = TranslateText("PENDENT");
    returned_text = TranslateText("TORNAT");
    total_label = TranslateText("TOTAL           ");
    incomplete_total_label = TranslateText("TOTAL INCOMPLET ");
    failed_read = 0;

    estate_code.assign(EstateRecord, est::kCodeSize);
    ResetPageStarts(estate_code + PackDigits("00000000000000"));

    WriteNameLine();
    SetColourScheme("n");
    MoveCursor(3, 1);
    WriteText(
        TranslateText("DEP  D.EXPED.       IMPORT  ESTAT       DEP  D.EXPED.       IMPORT  ESTAT"));
    MoveCursor(4, 1);
    WriteText("---  ---------- ----------  ---------   ---  ---------- ----------  ---------");

    std::int16_t status = 0;
    ReadByKey(kReceiptsFile, 0, estate_code, 1, status);
    last_key.clear();
    SettleOnListedReceipt(status);
    // An empty list is page 1 too: the form leaves the label of an earlier
    // enquiry on row 1, and it must not stand over this one. The cursor
    // goes back after the underline, where the total follows.
    if (ListEnded) {
        const std::int16_t row = CursorRow(), column = CursorColumn();
        WritePageLabel();
        MoveCursor(row, column);
    }

    for (;;) {
        ListPage();
        if (ListEnded) WriteTotal();
        if (failed_read != 0) ReportReadFailure(kReceiptsFile, failed_read);
        // The page number must stay a 16-bit count: past its largest value
        // the list is not paged further.
        const bool page_down = !ListEnded && PageNumber < std::numeric_limits<std::int16_t>::max();
        const KeyCode key = WaitForOfferedKey(PageNumber > 1, page_down);
        ClearListArea();
        if (key == keys::kEsc) return;
        PageNumber = static_cast<std::int16_t>(PageNumber + (key == keys::kPgUp ? -1 : 1));
        PageReceiptCount = 0;
        if (key == keys::kPgUp || PageStartRecorded(PageNumber)) PositionAtPage(PageNumber);
    }
}
