// Creating an installation and reaching its data files.
#pragma once

#include <cstdint>
#include <string>

#include "tables.h"

// The contents of Vesk.ini: the suite's user settings under the root.
std::string VeskIniText();

// Writes the program's own files under root, replacing older copies: Vesk.ini
// and FORMS/LUDRAKEN.JPN, LOCALE/LUDRAKEN.LNG, AJUDA/*.HLP: those installed
// beside the tool (share/ludraken, with the dictionaries under ddf/) when it
// is an installed copy, else those built into it. Each file is replaced
// whole; the [Dades] section of an older Vesk.ini (where the installation's
// data lives) is kept. False with a message in error on failure.
bool InstallProgramFiles(const std::string& root, std::string& error);

// language = the upper-cased code when text is one of CAT, SPA, GLG, OCI (in
// any letter case); false otherwise, language unchanged.
bool DemoLanguage(const std::string& text, std::string& language);

// True when text is a working date the program can use: YYYYMMDD naming a
// real day.
bool ValidWorkDate(const std::string& text);

// Writes the per-terminal files the suite's menu would leave in a terminal's
// temporary directory: Sessio.ini (menu title in the language, help topic
// LUDRAKEN, the directory itself as terminal directory) and VeskTerm.ini
// (colours, the language, and work_date as working date when it is not
// empty; without one the program takes today's date each day). Creates the
// directory. False with a message in error on failure.
bool WriteTerminalFiles(const std::string& directory, const std::string& language,
                        const std::string& work_date, std::string& error);

// The [Dades] section of a Vesk.ini text, its header and lines as they are
// (empty when there is none).
std::string DadesSection(const std::string& vesk_ini);

// Points the record manager at the installation's data: the server its
// Vesk.ini [Dades] Servidor names (LUDRAKEN_DATABASE overriding), else the
// data files under DADES.
void UseInstallationData(const std::string& root);

// Creates root, DADES/, ddf/ with the four dictionaries, the four data files
// (existing ones are kept) and the program's own files.
bool InitInstallation(const std::string& root, std::string& error);

// What a failing record manager status means, for a message: the cause
// with its number where the tool knows it ("the disk is full (status 18)"),
// else "status N"; a server that cannot be reached is named with the reason
// ("status 95: db.office/ludraken (timeout ...)").
std::string StatusText(std::int16_t status);

// A data file opened through the record manager for the tool.
struct TableFile {
    char block[128] = {};
    const TableDef* table = nullptr;
};

// Opens the table's data file (mode: kOpenNormal or kOpenExclusive); the
// record manager's status.
std::int16_t OpenTable(const std::string& root, const TableDef& table, std::int8_t mode,
                       TableFile& file);
void CloseTable(TableFile& file);
