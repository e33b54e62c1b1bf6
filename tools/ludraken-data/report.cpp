#include "report.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

#include "app/language.h"
#include "app/packed_digits.h"
#include "app/program.h"
#include "app/session_config.h"
#include "code_page.h"
#include "csv_fields.h"
#include "csv_transfer.h"
#include "data/record_layouts.h"
#include "format/dates.h"
#include "format/number_format.h"
#include "format/user_settings.h"
#include "installation.h"
#include "popups/today.h"
#include "recman/record_manager.h"

namespace {

namespace est = layout::estate;
namespace own = layout::owner;
namespace rec = layout::receipt;

// The enquiry screen's mask for every amount; totals get a wider one of the
// same kind, so that a large estate's total still shows whole.
constexpr char kAmountMask[] = "ZZ,ZZZ,ZZ9";
constexpr char kTotalMask[] = "ZZZ,ZZZ,ZZZ,ZZ9";
constexpr char kCountMask[] = "ZZZ,ZZ9";
constexpr std::size_t kPageWidth = 80;

// A data file of the installation opened read-only for the length of the
// report.
struct ReadOnlyTable {
    TableFile file;
    std::int16_t status = kRmOk;
    explicit ReadOnlyTable(const std::string& root, const char* name) {
        status = OpenTable(root, *FindTable(name), kOpenReadOnly, file);
    }
    ~ReadOnlyTable() {
        if (status == kRmOk) CloseTable(file);
    }
    ReadOnlyTable(const ReadOnlyTable&) = delete;
    ReadOnlyTable& operator=(const ReadOnlyTable&) = delete;

    // One Get: key in (kRmMaxKeyLength bytes at most, zero-padded), record
    // out.
    std::int16_t Get(std::int16_t operation, const std::string& key, std::string& record) {
        char data[kRmMaxRecordLength];
        char key_buffer[256] = {};
        std::memcpy(key_buffer, key.data(), key.size());
        std::uint32_t length = sizeof data;
        const std::int16_t result =
            RecordCall(operation, file.block, data, length, key_buffer, 255, 0);
        if (result == kRmOk) record.assign(data, length);
        return result;
    }
};

// A 4-digit code as the data files keep it: 2 packed bytes.
std::string PackedCode(int code) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04d", code);
    return PackDigits(digits);
}

Text Trimmed(Text text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// What every line of the report is made of.
struct Heading {
    int estate = 0;
    Text name;  // code page 850, blanks at the end removed
};

struct ReceiptLine {
    std::string record;  // the receipt as read
    std::int32_t amount = 0;
    char state = ' ';
};

struct StateTotal {
    char state;
    std::int64_t count = 0;
    std::int64_t hundredths = 0;
};

// The translated fixed texts (code page 850).
struct ReportTexts {
    Text title, page_mask, estate_label, heading, underline, pending, returned, total_label,
        state_word, count_word, amount_word;

    static ReportTexts Load() {
        ReportTexts t;
        t.title = TranslateText("REBUTS PENDENTS I TORNATS");
        t.page_mask = TranslateText("P\xB7GINA ZZZ9");
        t.estate_label = TranslateText("Codi de finca: ");
        // The screen's heading holds two receipts side by side, 40 columns
        // each: the report takes its left half.
        t.heading = TranslateText(
                        "DEP  D.EXPED.       IMPORT  ESTAT       DEP  D.EXPED.       IMPORT  ESTAT")
                        .substr(0, 40);
        t.underline = "---  ---------- ----------  ---------";
        t.pending = TranslateText("PENDENT");
        t.returned = TranslateText("TORNAT");
        t.total_label = TranslateText("TOTAL           ");
        t.state_word = TranslateText("ESTAT");
        t.count_word = TranslateText("REBUTS");
        t.amount_word = TranslateText("IMPORT");
        return t;
    }
    const Text& StateText(char state) const { return state == 'P' ? pending : returned; }
};

// The unit as the screen shows it (the last three digits of estate and
// unit), in a column one wider so that a unit above 999 keeps its first
// digit: " 001", "1203".
Text UnitText(const std::string& record) {
    const Text digits = UnpackDigits(record.substr(rec::kEstate, 2 * rec::kCodeSize));
    const Text unit = digits.substr(digits.size() - 4);
    return unit[0] == '0' ? " " + unit.substr(1) : unit;
}

// text placed so that it ends at column end (1-based) of line, the line
// widened with blanks as needed.
void PlaceRight(Text& line, std::size_t end, const Text& text) {
    const std::size_t start = end > text.size() ? end - text.size() : 0;
    if (line.size() < end) line.resize(end, ' ');
    line.replace(start, text.size(), text);
}

// The printed form: pages of kReportPageLines lines, each with the title,
// the page number, the estate, the date printed and the column heading.
struct TextReport {
    std::ostream& out;
    const ReportTexts& texts;
    Text printed_on;  // the formatted date
    Heading heading;
    int page = 0;
    int line_on_page = 0;

    void Write(const Text& line) {
        out << Cp850TextToUtf8(Trimmed(line)) << '\n';
        ++line_on_page;
    }

    void StartPage() {
        if (page > 0) out << '\f';
        ++page;
        line_on_page = 0;
        Text first = texts.title;
        PlaceRight(first, kPageWidth, FormatNumber(texts.page_mask, page));
        Write(first);
        Text second = texts.estate_label + std::to_string(heading.estate) + "  " + heading.name;
        PlaceRight(second, kPageWidth, printed_on);
        Write(second);
        Write("");
        Write(" " + texts.heading);
        Write(" " + texts.underline);
    }

    // Starts a new page unless `lines` more fit on this one.
    void Reserve(int lines) {
        if (page == 0 || line_on_page + lines > kReportPageLines) StartPage();
    }

    void Start(const Heading& h) {
        heading = h;
        Reserve(1);
    }

    // The receipt laid out as one half of the screen's line, after a column
    // for the unit's thousands.
    void Receipt(const ReceiptLine& r) {
        Reserve(1);
        Text line = UnitText(r.record) + "  " +
                    FormatDate(r.record.substr(rec::kDate, rec::kDateSize), 0, "dma") + " " +
                    FormatAmount(kAmountMask, r.amount);
        line.resize(29, ' ');
        Write(line + texts.StateText(r.state));
    }

    // The count and total of each state, then of all; kept on one page.
    void Finish(const std::vector<StateTotal>& totals) {
        Reserve(3 + static_cast<int>(totals.size()));
        Write("");
        Text labels = " " + texts.state_word;
        PlaceRight(labels, 25, texts.count_word);
        PlaceRight(labels, 41, texts.amount_word);
        Write(labels);
        std::int64_t count = 0, hundredths = 0;
        auto total_line = [&](const Text& label, std::int64_t n, std::int64_t amount) {
            Text line = " " + label;
            PlaceRight(line, 25, FormatNumber(kCountMask, static_cast<double>(n)));
            PlaceRight(line, 41, FormatAmount(kTotalMask, static_cast<double>(amount)));
            Write(line);
        };
        for (const StateTotal& t : totals) {
            total_line(texts.StateText(t.state), t.count, t.hundredths);
            count += t.count;
            hundredths += t.hundredths;
        }
        total_line(texts.total_label, count, hundredths);
    }
};

// The spreadsheet form: one row a receipt, in the export's conventions
// (dates YYYY-MM-DD, euros with a "." decimal point), so that a spreadsheet
// reads them in any locale. The totals are left to the spreadsheet.
struct CsvReport {
    std::ostream& out;
    const ReportTexts& texts;
    Heading heading;

    void Start(const Heading& h) {
        heading = h;
        out << "estate,name,unit,date,amount,state,state_text\n";
    }

    void Receipt(const ReceiptLine& r) {
        // estate, unit, date, series, amount, state as the export writes them
        const std::vector<std::string> row = RecordToRow(*FindTable("receipts"), r.record);
        out << CsvLine({row[0], Cp850TextToUtf8(heading.name), row[1], row[2], row[4], row[5],
                        Cp850TextToUtf8(texts.StateText(r.state))})
            << '\n';
    }

    void Finish(const std::vector<StateTotal>&) {}
};

// The name line of the screen: the estate's name, or its owner's when the
// estate's name choice is "P" (blank when the owner cannot be read).
Text NameOf(const std::string& estate, ReadOnlyTable& owners) {
    if (estate[est::kNameChoice] != 'P') {
        return Trimmed(estate.substr(est::kName, est::kNameSize));
    }
    std::string owner;
    if (owners.Get(kOpGetEqual, estate.substr(est::kOwner, est::kOwnerSize), owner) != kRmOk ||
        owner.size() < own::kName + own::kNameSize) {
        return "";
    }
    return Trimmed(owner.substr(own::kName, own::kNameSize));
}

// Steps through the estate's receipts in key order, from the smallest key
// the estate can have, handing the listed ones to the writer.
template <typename Writer>
bool ListReceipts(ReadOnlyTable& receipts, const std::string& code, const std::string& states,
                  Writer& writer, std::vector<StateTotal>& totals, std::string& error) {
    ReceiptLine line;
    std::int16_t status = receipts.Get(
        kOpGetGreaterOrEqual, code + std::string(rec::kKeySize - code.size(), '\0'), line.record);
    for (; status == kRmOk && line.record.compare(0, code.size(), code) == 0;
         status = receipts.Get(kOpGetNext, "", line.record)) {
        line.state = line.record[rec::kState];
        if (states.find(line.state) == std::string::npos) continue;
        std::memcpy(&line.amount, line.record.data() + rec::kAmount, sizeof line.amount);
        writer.Receipt(line);
        for (StateTotal& t : totals) {
            if (t.state != line.state) continue;
            ++t.count;
            t.hundredths += line.amount;
        }
    }
    if (status != kRmOk && status != kRmEndOfFile) {
        error = "reading the receipts stopped with " + StatusText(status);
        return false;
    }
    return true;
}

// The session the formatters and the translation read: the installation's
// Vesk.ini (separators, date order, language) and language file.
void UseInstallation(const std::string& root, const std::string& language) {
    RootDir = root + "/";
    ::setenv("NUVROOT", RootDir.c_str(), 1);
    ProgramName = "LUDRAKEN";
    LanguageCode = language;
    if (LanguageCode.empty()) {
        ReadUserSetting("Idioma").swap(LanguageCode);
        LanguageCode = Trimmed(LanguageCode);
    }
    if (LanguageCode.empty()) LanguageCode = "CAT";
}

template <typename Writer>
bool Run(const ReportRequest& request, Writer& writer, std::string& error) {
    ReadOnlyTable estates(request.root, "estates");
    ReadOnlyTable owners(request.root, "owners");
    ReadOnlyTable receipts(request.root, "receipts");
    for (const ReadOnlyTable* table : {&estates, &owners, &receipts}) {
        if (table->status != kRmOk) {
            error = DataPath(request.root, *table->file.table) + ": cannot open it (" +
                    StatusText(table->status) + ")";
            return false;
        }
    }
    const std::string code = PackedCode(request.estate);
    std::string estate;
    const std::int16_t status = estates.Get(kOpGetEqual, code, estate);
    if (status != kRmOk) {
        error = status == kRmKeyNotFound ? "no estate " + std::to_string(request.estate)
                                         : "reading the estate stopped with " + StatusText(status);
        return false;
    }
    writer.Start({request.estate, NameOf(estate, owners)});
    std::vector<StateTotal> totals;
    for (char state : {'P', 'D'}) {
        if (request.states.find(state) != std::string::npos) totals.push_back({state});
    }
    if (!ListReceipts(receipts, code, request.states, writer, totals, error)) return false;
    writer.Finish(totals);
    return true;
}

}  // namespace

bool WriteReceiptsReport(const ReportRequest& request, std::ostream& out, std::string& error) {
    UseInstallation(request.root, request.language);
    const ReportTexts texts = ReportTexts::Load();
    bool done = false;
    if (request.format == ReportFormat::kCsv) {
        CsvReport writer{out, texts, {}};
        done = Run(request, writer, error);
    } else {
        TextReport writer{out, texts, FormatDate(request.printed_on, 0, "dma"), {}};
        done = Run(request, writer, error);
    }
    if (done && !out.flush()) {
        error = "cannot write the report";
        return false;
    }
    return done;
}

int ReportCommand(int argc, char** argv) {
    if (argc < 4) return kReportUsage;
    ReportRequest request;
    request.root = argv[2];
    const std::string estate = argv[3];
    if (estate.empty() || estate.size() > 4 ||
        estate.find_first_not_of("0123456789") != std::string::npos) {
        return kReportUsage;
    }
    request.estate = std::stoi(estate);
    for (int i = 4; i < argc; i += 2) {
        if (i + 1 >= argc) return kReportUsage;
        const std::string option = argv[i];
        std::string value = argv[i + 1];
        for (char& c : value) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (option == "--states") {
            if (value.empty() || value.find_first_not_of("PD") != std::string::npos) {
                return kReportUsage;
            }
            request.states = value;
        } else if (option == "--format" && (value == "TEXT" || value == "CSV")) {
            request.format = value == "CSV" ? ReportFormat::kCsv : ReportFormat::kText;
        } else if (option != "--language" || !DemoLanguage(value, request.language)) {
            return kReportUsage;
        }
    }
    request.printed_on = TodayPackedDate();
    std::string error;
    if (WriteReceiptsReport(request, std::cout, error)) return 0;
    std::fprintf(stderr, "ludraken-data: %s\n", error.c_str());
    return 1;
}
