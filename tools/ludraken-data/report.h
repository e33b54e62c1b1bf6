// The receipts report of an estate: the receipts the enquiry screen lists,
// for printing or for a spreadsheet.
#pragma once

#include <ostream>
#include <string>

enum class ReportFormat {
    kText,  // 80 columns, pages of kReportPageLines lines, UTF-8
    kCsv,   // UTF-8, header row, one receipt a row
};

// Lines of a printed page, its heading included. Pages are separated by a
// form feed, so a printer with longer pages still starts each on a new sheet.
constexpr int kReportPageLines = 60;

struct ReportRequest {
    std::string root;           // the installation root
    int estate = 0;             // estate code, 0 .. 9999
    std::string states = "PD";  // listed states: "P" pending, "D" returned
    ReportFormat format = ReportFormat::kText;
    std::string language;    // CAT, SPA, GLG, OCI; empty: the installation's
    std::string printed_on;  // packed date (yyyymmdd) for the page heading
};

// Writes the report of request.estate to out: the name the enquiry shows
// (the estate's, or its owner's when the estate asks for it), then every
// receipt of the estate in one of request.states, in key order (unit, issue
// date, series), with unit, issue date, amount and state, and, in the text
// form, the count and total of each state and the grand total. Amounts and
// dates are formatted as the enquiry screen formats them, with the
// installation's separators (Vesk.ini) and the texts of its language file.
// The receipts are read one at a time: an estate of any size takes the same
// memory. The data files are opened read-only.
// False with a message in error when the estate does not exist or a data
// file cannot be read.
bool WriteReceiptsReport(const ReportRequest& request, std::ostream& out, std::string& error);

// `ludraken-data report ROOT ESTATE [--states PD] [--format text|csv]
// [--language CAT|SPA|GLG|OCI]` with argv as main received it: the report
// on standard output, dated today. The exit status: 0, 1 with a message on
// standard error, or kReportUsage when the arguments are wrong.
constexpr int kReportUsage = -1;
int ReportCommand(int argc, char** argv);
