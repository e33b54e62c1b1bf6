// ludraken-data: sets up an installation's data for the receipts enquiry.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "csv_transfer.h"
#include "demo_data.h"
#include "installation.h"
#include "migrate.h"
#include "recman/record_manager.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: ludraken-data init ROOT\n"
                 "       ludraken-data demo ROOT [--seed N] [--language CAT|SPA|GLG|OCI]\n"
                 "       ludraken-data terminal DIR [CAT|SPA|GLG|OCI]\n"
                 "       ludraken-data import ROOT TABLE FILE.csv\n"
                 "       ludraken-data export ROOT TABLE\n"
                 "       ludraken-data stat ROOT TABLE\n"
                 "       ludraken-data migrate ROOT [--replace]\n"
                 "TABLE: owners, estates, units or receipts\n"
                 "The data lives on the server of ROOT/Vesk.ini [Dades] Servidor (a PostgreSQL\n"
                 "connection string; LUDRAKEN_DATABASE overrides it), else in ROOT/DADES.\n"
                 "migrate copies ROOT/DADES onto that server.\n");
    return 2;
}

int Fail(const std::string& error) {
    std::fprintf(stderr, "ludraken-data: %s\n", error.c_str());
    return 1;
}

std::uint16_t U16(const char* p) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) |
                                      static_cast<unsigned char>(p[1]) << 8);
}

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
    if (status != kRmOk) return Fail("stat: status " + std::to_string(status));
    const std::uint32_t count = U16(data + 6) | static_cast<std::uint32_t>(U16(data + 8)) << 16;
    std::printf("file %s\nrecord length %u\npage size %u\nrecords %u\nkeys %u\n",
                DataPath(root, table).c_str(), U16(data), U16(data + 2), count, U16(data + 4));
    std::size_t at = 16;
    for (unsigned k = 0; k < U16(data + 4); ++k) {
        std::uint16_t flags = 0;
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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string command = argv[1], root = argv[2];
    std::string error;
    UseInstallationData(root);
    if (command == "migrate") {
        const bool replace = argc == 4 && std::string(argv[3]) == "--replace";
        if (argc > 4 || (argc == 4 && !replace)) return Usage();
        return MigrateInstallation(root, replace, std::cout, error) ? 0 : Fail(error);
    }
    if (command == "init" && argc == 3) {
        return InitInstallation(root, error) ? 0 : Fail(error);
    }
    if (command == "demo") {
        // The demo also gets a terminal, ROOT/TERM1, for NUVTMP.
        std::uint32_t seed = 1;
        std::string language = "CAT";
        for (int i = 3; i < argc; i += 2) {
            const std::string option = argv[i];
            if (i + 1 >= argc) return Usage();
            if (option == "--seed") {
                seed = static_cast<std::uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
            } else if (option != "--language" || !DemoLanguage(argv[i + 1], language)) {
                return Usage();
            }
        }
        if (!WriteDemo(root, seed, error) ||
            !WriteTerminalFiles(root + "/TERM1", language, error)) {
            return Fail(error);
        }
        return 0;
    }
    if (command == "terminal") {
        std::string language = "CAT";
        if (argc > 4 || (argc == 4 && !DemoLanguage(argv[3], language))) return Usage();
        return WriteTerminalFiles(root, language, error) ? 0 : Fail(error);
    }
    if (argc < 4) return Usage();
    const TableDef* table = FindTable(argv[3]);
    if (table == nullptr) return Usage();
    if (command == "import" && argc == 5) {
        return ImportTable(root, *table, argv[4], error) ? 0 : Fail(error);
    }
    if (command == "export" && argc == 4) {
        return ExportTable(root, *table, std::cout, error) ? 0 : Fail(error);
    }
    if (command == "stat" && argc == 4) return Stat(root, *table);
    return Usage();
}
