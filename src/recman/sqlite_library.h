// The SQLite library of the file storage, loaded when the first data file is
// opened or created rather than when the program starts: linked in, its
// load and relocation came before the first screen of every start, although
// the program draws its first form before it opens any file.
#pragma once

#include <sqlite3.h>

#include <string>

// The SQLite functions the file storage calls, named without their
// "sqlite3_".
struct SqliteFunctions {
    decltype(&::sqlite3_bind_blob) bind_blob;
    decltype(&::sqlite3_bind_int) bind_int;
    decltype(&::sqlite3_bind_int64) bind_int64;
    decltype(&::sqlite3_bind_text) bind_text;
    decltype(&::sqlite3_busy_timeout) busy_timeout;
    decltype(&::sqlite3_clear_bindings) clear_bindings;
    decltype(&::sqlite3_close) close;
    decltype(&::sqlite3_column_blob) column_blob;
    decltype(&::sqlite3_column_bytes) column_bytes;
    decltype(&::sqlite3_column_int64) column_int64;
    decltype(&::sqlite3_column_text) column_text;
    decltype(&::sqlite3_config) config;
    decltype(&::sqlite3_exec) exec;
    decltype(&::sqlite3_extended_result_codes) extended_result_codes;
    decltype(&::sqlite3_finalize) finalize;
    decltype(&::sqlite3_get_autocommit) get_autocommit;
    decltype(&::sqlite3_last_insert_rowid) last_insert_rowid;
    decltype(&::sqlite3_open_v2) open_v2;
    decltype(&::sqlite3_prepare_v3) prepare_v3;
    decltype(&::sqlite3_reset) reset;
    decltype(&::sqlite3_step) step;
};

// Loads the library on the first call ("libsqlite3.so.0", the soname of
// every SQLite 3) and turns off its memory statistics. False when it cannot
// be loaded or lacks a function; SqliteLoadFailure then says why, in one
// line. Every open and create calls it before anything else of SQLite.
bool LoadSqlite();
const std::string& SqliteLoadFailure();

// The functions; only after LoadSqlite has succeeded (an open connection or
// statement implies it has).
const SqliteFunctions& Sqlite();
