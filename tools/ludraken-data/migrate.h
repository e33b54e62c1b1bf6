// Moving an installation's data files onto the data server its Vesk.ini
// names.
#pragma once

#include <ostream>
#include <string>

// Reads every record of the four data files under root/DADES (a missing file
// holds none), then writes each table on the server named by root's
// Vesk.ini [Dades] Servidor (LUDRAKEN_DATABASE overriding), in one
// transaction per table and in the order the records were first inserted,
// and checks that the server then holds as many records as the file. A
// table that already holds records on the server is refused before anything
// is written, unless replace. One line per table goes to report ("receipts:
// 1000000 records"). False with a message in error on failure; the data
// files are never changed.
bool MigrateInstallation(const std::string& root, bool replace, std::ostream& report,
                         std::string& error);
