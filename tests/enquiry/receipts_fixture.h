// A scratch installation with owners and receipts files written through the
// record manager, an estate in EstateRecord, and a script of keys pressed at
// the foot of every page of the receipts screen (where it waits for a key),
// with what each foot showed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/packed_digits.h"
#include "app/session_config.h"
#include "console/colour_schemes.h"
#include "console/keyboard.h"
#include "console/virtual_console.h"
#include "data/data_fixture.h"
#include "data/record_layouts.h"
#include "enquiry/receipts_screen.h"
#include "format/dates.h"
#include "format/number_format.h"
#include "support/idle_hooks.h"

namespace enquiry_test {

namespace rec = layout::receipt;

inline Text Code4(int value) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04d", value);
    return PackDigits(digits);
}

struct Receipt {
    int estate = 2;
    int unit = 1;
    const char* date = "20240305";  // yyyymmdd
    int series = 0;
    std::int32_t amount = 0;
    char state = 'P';
};

inline std::string ReceiptBytes(const Receipt& r) {
    std::string bytes(rec::kSize, ' ');
    bytes.replace(rec::kEstate, 2, Code4(r.estate));
    bytes.replace(rec::kUnit, 2, Code4(r.unit));
    bytes.replace(rec::kDate, 4, PackDigits(r.date));
    char series[4];
    std::snprintf(series, sizeof series, "%02d", r.series);
    bytes.replace(rec::kSeries, 1, PackDigits(series));
    std::memcpy(&bytes[rec::kAmount], &r.amount, 4);
    bytes[rec::kState] = r.state;
    return bytes;
}

// What the screen showed at the foot of a page.
struct Foot {
    std::vector<Text> rows;        // rows 1..25, index 0 = row 1
    std::vector<KeyCode> offered;  // the exit-key set in force
    Text Row(int row) const { return rows[static_cast<std::size_t>(row - 1)]; }
    Text At(int row, int column, std::size_t length) const {
        return Row(row).substr(static_cast<std::size_t>(column - 1), length);
    }
};

// The keys queued at each foot, in order; Esc once the script is used up.
inline std::vector<std::vector<KeyCode>> script;
inline std::vector<Foot> feet;

inline void AtFoot() {
    Foot foot;
    for (std::int16_t row = 1; row <= 25; ++row) foot.rows.push_back(ScreenRowText(row));
    for (std::size_t i = 0; i + 1 < ExitKeysPressed.size(); i += 2) {
        foot.offered.push_back(
            static_cast<KeyCode>(static_cast<unsigned char>(ExitKeysPressed[i]) |
                                 static_cast<unsigned char>(ExitKeysPressed[i + 1]) << 8));
    }
    const std::size_t index = feet.size();
    feet.push_back(foot);
    if (index < script.size()) {
        for (KeyCode key : script[index]) QueueKeys({key});
    } else {
        QueueKeys({keys::kEsc});
    }
}

class ReceiptsTest : public data_test::DataTest {
  protected:
    void SetUp() override {
        DataTest::SetUp();
        ResetNumberSettings();
        ResetDateSettings();
        SelectCurrency("a,E");
        SelectCurrency("x,");
        SelectCurrency("");
        // Distinct colours for the schemes: highlight 15 on 1, normal 7 on
        // 0, reverse 0 on 7, reverse normal 1 on 7, input 0 on 3.
        const std::int16_t table[2][5] = {{15, 7, 0, 1, 0}, {1, 0, 7, 7, 3}};
        std::memcpy(ColourTable, table, sizeof table);
        script.clear();
        feet.clear();
        MouseState = 0;
        test_support::OnKeyWait(AtFoot);
        SetEstate(2, 7, "FINCA DEL CARRER MAJOR", ' ');
    }

  public:
    // Writes the owners and receipts files (the receipts in any order) and
    // opens them under their program identifiers.
    void MakeFiles(const std::vector<Receipt>& receipts,
                   const std::vector<std::pair<int, const char*>>& owners = {}) {
        std::vector<std::string> owner_records;
        for (const auto& [code, name] : owners) {
            std::string bytes(layout::owner::kSize, ' ');
            bytes.replace(layout::owner::kCode, 2, Code4(code));
            Text padded = name;
            padded.resize(layout::owner::kNameSize, ' ');
            bytes.replace(layout::owner::kName, layout::owner::kNameSize, padded);
            owner_records.push_back(bytes);
        }
        std::vector<std::string> receipt_records;
        for (const Receipt& r : receipts) receipt_records.push_back(ReceiptBytes(r));
        MakeFile("PropietV", data_test::MakeSpec(layout::owner::kSize, {{{0, 2, 0}}}),
                 owner_records);
        MakeFile("CobramV", data_test::MakeSpec(rec::kSize, {{{0, 9, kSegDuplicates}}}),
                 receipt_records);
        std::int16_t status = -1;
        OpenDataFile(kOwnersFile, RootDir + "DADES\\PropietV", OwnerRecord, status);
        ASSERT_EQ(status, 0);
        OpenDataFile(kReceiptsFile, RootDir + "DADES\\CobramV", ReceiptRecord, status);
        ASSERT_EQ(status, 0);
    }

    static void SetEstate(int code, int owner, const char* name, char choice) {
        namespace est = layout::estate;
        std::memset(EstateRecord, ' ', sizeof EstateRecord);
        std::memcpy(EstateRecord + est::kCode, Code4(code).data(), 2);
        std::memcpy(EstateRecord + est::kOwner, Code4(owner).data(), 2);
        Text padded = name;
        padded.resize(est::kNameSize, ' ');
        std::memcpy(EstateRecord + est::kName, padded.data(), est::kNameSize);
        EstateRecord[est::kNameChoice] = choice;
    }

    // Runs the screen with these keys at the feet of its pages (then Esc).
    void Show(std::vector<std::vector<KeyCode>> keys_at_feet) {
        script = std::move(keys_at_feet);
        ShowEstateReceipts();
    }
};

// Receipts of estate 2 numbered by unit from first, each of amount
// amount_each x its unit, in state; with receipts of estates 1 and 3 around
// them that must never show.
inline std::vector<Receipt> Listed(int count, std::int32_t amount_each = 100, char state = 'P',
                                   int first = 1) {
    std::vector<Receipt> receipts;
    receipts.push_back({1, 5, "20240101", 0, 999999, 'P'});
    for (int unit = first; unit < first + count; ++unit) {
        receipts.push_back({2, unit, "20240305", 0, amount_each * unit, state});
    }
    receipts.push_back({3, 1, "20240101", 0, 777777, 'D'});
    return receipts;
}

inline Text Padded(Text text, std::size_t width = 80) {
    text.resize(width, ' ');
    return text;
}

inline std::vector<Receipt> With(std::vector<Receipt> receipts, const std::vector<Receipt>& more) {
    receipts.insert(receipts.end(), more.begin(), more.end());
    return receipts;
}

}  // namespace enquiry_test
