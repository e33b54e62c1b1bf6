// ludraken-data: sets up an installation's data for the receipts enquiry.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/shutdown.h"
#include "csv_transfer.h"
#include "demo_data.h"
#include "installation.h"
#include "migrate.h"
#include "recman/record_manager.h"
#include "report.h"

namespace {

// Printed on standard error for a usage mistake, and on standard output together with kHelp for
// --help.
const char kUsage[] =
    "usage: ludraken-data init ROOT\n"
    "       ludraken-data demo ROOT [--seed N] [--language CAT|SPA|GLG|OCI]\n"
    "       ludraken-data terminal DIR [CAT|SPA|GLG|OCI] [--date YYYYMMDD]\n"
    "       ludraken-data import ROOT TABLE FILE.csv [--mode replace|merge|append]\n"
    "       ludraken-data export ROOT TABLE\n"
    "       ludraken-data stat ROOT TABLE\n"
    "       ludraken-data report ROOT ESTATE [--states PD] [--format text|csv]\n"
    "                            [--language CAT|SPA|GLG|OCI]\n"
    "       ludraken-data migrate ROOT [--replace]\n"
    "       ludraken-data --help\n"
    "TABLE: owners, estates, units or receipts\n";

const char kHelp[] =
    "\n"
    "init      creates an empty installation under ROOT: DADES/ with the four data\n"
    "          files, ddf/ with their dictionaries, the form, language and help\n"
    "          files, Vesk.ini. Existing data files are kept.\n"
    "demo      an installation filled with generated data, and its terminal ROOT/TERM1.\n"
    "terminal  Sessio.ini and VeskTerm.ini for one terminal directory (NUVTMP), in the\n"
    "          language given (CAT by default). --date sets the terminal's working date;\n"
    "          without it the program and its calendar take today's date every day.\n"
    "import    writes a CSV file into a table, all or nothing: a bad row is reported\n"
    "          with its line and column and nothing is written. Programs reading the\n"
    "          table meanwhile go on; they see the new records once the import ends.\n"
    "            --mode replace  the table holds exactly the file's records (default)\n"
    "            --mode merge    a record whose key is in the table updates it; the\n"
    "                            others are added; records not in the file are kept\n"
    "            --mode append   the records are added; a key already in the table\n"
    "                            is refused\n"
    "          Receipts of an estate that is not in the estates table, and estates\n"
    "          whose owner is not in the owners table, are reported as warnings:\n"
    "          tables may be loaded in any order.\n"
    "export    writes a table as CSV on standard output, in key order.\n"
    "stat      the data file's record length, keys and record count.\n"
    "report    an estate's listed receipts with the count and total per state and\n"
    "          the grand total, as the receipts screen shows them: text laid out\n"
    "          for printing at 80 columns, or csv for a spreadsheet.\n"
    "migrate   copies the data files of ROOT/DADES onto the data server of\n"
    "          ROOT/Vesk.ini and checks the record counts; --replace replaces tables\n"
    "          the server already has.\n"
    "\n"
    "The data lives on the server that ROOT/Vesk.ini [Dades] Servidor names (a\n"
    "PostgreSQL connection string; LUDRAKEN_DATABASE overrides it), else in\n"
    "ROOT/DADES. Every command works on either.\n"
    "\n"
    "CSV files are UTF-8 with a header row naming the columns in this order:\n"
    "  owners    code,name\n"
    "  estates   code,owner,name,name_choice\n"
    "  units     estate,unit,name\n"
    "  receipts  estate,unit,date,series,amount,state\n"
    "Estate and unit codes go from 1 to 999 (the screens show three digits);\n"
    "owner codes from 0 to 9999. name_choice: P shows the owner's name on the\n"
    "receipts screen instead of the estate's; anything else (or empty) the\n"
    "estate's. Dates are YYYY-MM-DD; series 0 to 99; amounts are euros with\n"
    "up to 2 decimals after a \".\". state is one upper-case letter: the enquiry\n"
    "lists P (pending) and D (returned) and passes over the others. Fields are\n"
    "separated by \",\"; a file whose header is separated by \";\" (as spreadsheets\n"
    "save CSV where \",\" is the decimal point) is read with \";\", and its amounts\n"
    "may use \",\" as their decimal point.\n";

// Exit status 2 marks a mistake on the command line, while Fail's 1 marks a failure while doing
// the work.
int Usage(const std::string& problem = "") {
    if (!problem.empty()) std::fprintf(stderr, "ludraken-data: %s\n", problem.c_str());
    std::fputs(kUsage, stderr);
    return 2;
}

int Fail(const std::string& error) {
    std::fprintf(stderr, "ludraken-data: %s\n", error.c_str());
    return 1;
}

// A little-endian 16-bit value: bytes 0x10 0x01 give 0x0110 = 272.
std::uint16_t U16(const char* p) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) |
                                      static_cast<unsigned char>(p[1]) << 8);
}

// Prints the record manager's statistics for the table's data file. Opening and the stat call must
// both succeed; the file is closed before anything is printed.
int Stat(const std::string& root, const TableDef& table) {
    TableFile file;
    std::int16_t status = OpenTable(root, table, kOpenNormal, file);
    if (status != kRmOk) {
        return Fail(DataPath(root, table) + ": " + StatusText(status));
    }
    char data[kRmMaxRecordLength];
    char key[256] = {};
    std::uint32_t length = sizeof data;
    status = RecordCall(kOpStat, file.block, data, length, key, 255, 0);
    CloseTable(file);
    if (status != kRmOk) return Fail("stat: " + StatusText(status));
    // The record count is 32 bits, stored as two 16-bit halves with the low half first: low 0x0010
    // and high 0x0001 give 65552.
    const std::uint32_t count = U16(data + 6) | static_cast<std::uint32_t>(U16(data + 8)) << 16;
    std::printf("file %s\nrecord length %u\npage size %u\nrecords %u\nkeys %u\n",
                DataPath(root, table).c_str(), U16(data), U16(data + 2), count, U16(data + 4));
    // Key segment descriptions start at byte 16 and are 16 bytes each. The position stored there
    // counts from 1, hence the −1 when it is printed as an offset.
    std::size_t at = 16;
    for (unsigned k = 0; k < U16(data + 4); ++k) {
        std::uint16_t flags = 0;
        // A key made of several segments chains them with kSegContinued. The loop moves on to the
        // next key only after a segment without that flag.
        do {
            flags = U16(data + at + 4);
            std::printf("  key %u segment: offset %u length %u%s%s%s\n", k, U16(data + at) - 1u,
                        U16(data + at + 2), flags & kSegDuplicates ? " duplicates" : "",
                        flags & kSegBinary ? " binary" : "",
                        flags & kSegAlternate ? " alternate-collating" : "");
            at += 16;
        } while (flags & kSegContinued);
    }
    return 0;
}

// An installation the commands that read or write its tables can use: an
// empty text, or what is wrong with root.
std::string InstallationProblem(const std::string& root) {
    namespace fs = std::filesystem;
    // ec keeps is_directory from throwing, so an unreadable path is reported like a missing one.
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        return root + ": the directory does not exist (ludraken-data init " + root +
               " creates an installation there)";
    }
    if (!fs::is_directory(fs::path(root) / "DADES", ec)) {
        return root + ": not an installation: it has no DADES directory (ludraken-data init " +
               root + " makes one)";
    }
    return "";
}

// Demo gives every generated installation a terminal at ROOT/TERM1, with no fixed working date.
int Demo(const std::vector<std::string>& args) {
    // The demo also gets a terminal, ROOT/TERM1, for NUVTMP.
    std::uint32_t seed = 1;
    std::string language = "CAT", error;
    // Options come in pairs. A trailing option without a value is a usage error, as is any option
    // other than --seed or --language.
    for (std::size_t i = 1; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return Usage(args[i] + " needs a value");
        if (args[i] == "--seed") {
            // strtoul returns 0 for text with no digits, so such a seed is taken as 0.
            seed = static_cast<std::uint32_t>(std::strtoul(args[i + 1].c_str(), nullptr, 10));
        } else if (args[i] != "--language" || !DemoLanguage(args[i + 1], language)) {
            return Usage();
        }
    }
    // Short-circuiting means the terminal files are written only when the demo data was written.
    if (!WriteDemo(args[0], seed, error) ||
        !WriteTerminalFiles(args[0] + "/TERM1", language, "", error)) {
        return Fail(error);
    }
    return 0;
}

int Terminal(const std::vector<std::string>& args) {
    std::string language = "CAT", date, error;
    bool language_given = false;
    // One bare language code and one --date are accepted in any order. A second language code is a
    // usage error.
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--date") {
            if (i + 1 >= args.size() || !ValidWorkDate(args[i + 1])) {
                return Usage("--date takes a real day as YYYYMMDD (20240131)");
            }
            // The date is taken only after ValidWorkDate accepted it.
            date = args[++i];
        } else if (language_given || !DemoLanguage(args[i], language)) {
            return Usage();
        } else {
            language_given = true;
        }
    }
    return WriteTerminalFiles(args[0], language, date, error) ? 0 : Fail(error);
}

// args[0] is the root and args[1] the table, so the options and the CSV path start at index 2.
int Import(const std::string& root, const TableDef& table, const std::vector<std::string>& args) {
    ImportMode mode = ImportMode::kReplace;
    std::string csv_path;
    for (std::size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--mode") {
            if (i + 1 >= args.size() || !ImportModeNamed(args[i + 1], mode)) {
                return Usage("--mode is replace, merge or append");
            }
            ++i;
        } else if (csv_path.empty()) {
            csv_path = args[i];
        } else {
            return Usage();
        }
    }
    if (csv_path.empty()) return Usage("import needs the CSV file");
    std::vector<std::string> warnings;
    std::string error;
    // Warnings are printed only after a successful import; a failed import reports only its error.
    if (!ImportTable(root, table, csv_path, mode, warnings, error)) return Fail(error);
    for (const std::string& warning : warnings) {
        std::fprintf(stderr, "ludraken-data: warning: %s\n", warning.c_str());
    }
    return 0;
}

// Parses the command line and dispatches each command. Returns the process exit status: 0 on
// success, 1 on failure, 2 on a usage mistake, or whatever ReportCommand returns.
int Run(int argc, char** argv) {
    // A failure deep in the shared layers (an installation file that must
    // not be read) ends the run with this tool's name on the message.
    SetProgramName("ludraken-data");
    const std::vector<std::string> all(argv + 1, argv + argc);
    if (!all.empty() && (all[0] == "--help" || all[0] == "-h" || all[0] == "help")) {
        std::fputs(kUsage, stdout);
        std::fputs(kHelp, stdout);
        return 0;
    }
    // Every command other than help needs at least a command word and one argument.
    if (all.size() < 2) return Usage();
    const std::string& command = all[0];
    const std::vector<std::string> args(all.begin() + 1, all.end());
    // args[0] is ROOT for most commands and DIR for terminal; all of them start with it.
    const std::string& root = args[0];
    std::string error;
    // The data server is set from args[0] before any dispatch, so every command reads or writes
    // the same data that ROOT's Vesk.ini names.
    UseInstallationData(root);
    if (command == "migrate") {
        // migrate takes ROOT alone or ROOT --replace; anything else is a usage error.
        const bool replace = args.size() == 2 && args[1] == "--replace";
        if (args.size() > 2 || (args.size() == 2 && !replace)) return Usage();
        return MigrateInstallation(root, replace, std::cout, error) ? 0 : Fail(error);
    }
    if (command == "init" && args.size() == 1) {
        return InitInstallation(root, error) ? 0 : Fail(error);
    }
    if (command == "report") {
        // ReportCommand parses the whole original command line itself. Its kReportUsage result
        // maps to the usual usage text.
        const int status = ReportCommand(argc, argv);
        return status == kReportUsage ? Usage() : status;
    }
    if (command == "demo") return Demo(args);
    if (command == "terminal") return Terminal(args);
    // Only import, export and stat remain, and each needs a table name.
    if (command != "import" && command != "export" && command != "stat") return Usage();
    if (args.size() < 2) return Usage(command + " needs a ROOT and a TABLE");
    const TableDef* table = FindTable(args[1]);
    if (table == nullptr) return Usage("no table \"" + args[1] + "\"");
    const bool import = command == "import";
    // export and stat take exactly ROOT and TABLE; import parses its own extra arguments.
    if (!import && args.size() != 2) return Usage();
    // Only the table commands check that ROOT is an installation; init, demo, migrate and report
    // were dispatched above.
    const std::string problem = InstallationProblem(root);
    if (!problem.empty()) return Fail(problem);
    if (import) return Import(root, *table, args);
    if (command == "export") return ExportTable(root, *table, std::cout, error) ? 0 : Fail(error);
    return Stat(root, *table);
}

}  // namespace

// Every failure is a message and an exit status: one that nothing below
// foresaw (memory exhausted, a stream's exception) too.
int main(int argc, char** argv) {
    // Exceptions that escape Run become a message and exit status 1 instead of ending the process
    // without a message.
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        return Fail(std::string("unexpected failure: ") + e.what());
    } catch (...) {
        return Fail("unexpected failure");
    }
}
