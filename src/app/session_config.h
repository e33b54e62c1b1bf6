// Session configuration: the session globals every subsystem reads, loaded
// once at start-up from the environment and the suite's INI files, and the
// currency selection. Only this module writes them.
#pragma once

#include <cstdint>

#include "app/basic_types.h"

// Colour schemes 0..4: ColourTable[0][s] foreground, ColourTable[1][s]
// background of scheme s.
extern std::int16_t ColourTable[2][5];

extern Text RootDir;    // NUVROOT normalised (ends with a separator)
extern Text ExeDir;     // NUVEXE
extern Text TempDir;    // NUVTMP normalised, else TerminalDir
extern Text MenuTitle;  // " " + Sessio.ini [Menu] Titol + " "
extern Text MenuName;   // help topic of the form's F1
extern Text MenuEntry;
extern Text MenuChain;
extern Text Operator;
extern std::int16_t OperatorType;
extern Text TerminalDir;  // per-terminal directory (calculator tape)
extern Text WorkDate;     // packed yyyymmdd, 4 bytes, or empty
extern Text OutputSetting;
extern Text LanguageCode;    // exactly 3 characters: "CAT", "SPA", "GLG", "OCI" ...
extern Text RunEnvironment;  // "CGI", "WIN" or "DOS"

// Where the installation's data lives: a PostgreSQL connection string from
// Vesk.ini [Dades] Servidor, or LUDRAKEN_DATABASE when that is set and not
// empty; empty for the data files under DADES. DataSchema: [Dades] Esquema,
// the schema of the installation's tables on the server (empty: the
// record manager's default).
extern Text DataServer;
extern Text DataSchema;

extern Text CurrencyGeneral;    // "E" after start-up
extern Text CurrencyAlternate;  // empty after start-up
extern Text CurrencyCurrent;    // the currency amounts are shown in

// Reads the environment and Sessio.ini, VeskTerm.ini and Vesk.ini into the
// globals above. Missing variables, files or keys give empty values (and the
// documented defaults); nothing is written.
void LoadSessionConfig();

// The data server of the installation whose Vesk.ini is at vesk_ini (a
// suite path): LUDRAKEN_DATABASE when set and not empty, else [Dades]
// Servidor; empty for the data files.
Text DataServerOf(const Text& vesk_ini);

// Changes the currency selection: "a,X" sets the general (and current)
// currency, "x,X" the alternate one, "p" selects the alternate when there is
// one, anything else the general one.
void SelectCurrency(const Text& request);
