/*
 * Loads the SQLite shared library on demand and fills one process-wide table of function pointers,
 * which Sqlite() hands out to the rest of the file storage. LoadSqlite keeps its outcome in two
 * file-scope variables. After a success it returns true at once. Once failure holds a message,
 * every later call returns false without trying again. Sqlite() and SqliteLoadFailure only read
 * this state.
 */
#include "recman/sqlite_library.h"

#include "recman/library_loader.h"

namespace {

constexpr const char* kSqlite = "libsqlite3.so.0";

// Value-initialised, so every pointer is null until a lookup fills it.
SqliteFunctions functions{};
bool loaded = false;
// A non-empty text marks a failed load: LoadSqlite returns false without another attempt, and
// SqliteLoadFailure hands out this text.
std::string failure;

}  // namespace

bool LoadSqlite() {
    if (loaded) return true;
    if (!failure.empty()) return false;
    void* library = LoadSharedLibrary(kSqlite, failure);
    if (library == nullptr) return false;
    // Every lookup runs before missing is checked, so one failure text covers all the functions
    // the library lacks.
    std::string missing;
    SqliteFunctions& f = functions;
    FindFunction(library, "sqlite3_bind_blob", f.bind_blob, missing);
    FindFunction(library, "sqlite3_bind_int", f.bind_int, missing);
    FindFunction(library, "sqlite3_bind_int64", f.bind_int64, missing);
    FindFunction(library, "sqlite3_bind_text", f.bind_text, missing);
    FindFunction(library, "sqlite3_busy_timeout", f.busy_timeout, missing);
    FindFunction(library, "sqlite3_clear_bindings", f.clear_bindings, missing);
    FindFunction(library, "sqlite3_close", f.close, missing);
    FindFunction(library, "sqlite3_column_blob", f.column_blob, missing);
    FindFunction(library, "sqlite3_column_bytes", f.column_bytes, missing);
    FindFunction(library, "sqlite3_column_int64", f.column_int64, missing);
    FindFunction(library, "sqlite3_column_text", f.column_text, missing);
    FindFunction(library, "sqlite3_config", f.config, missing);
    FindFunction(library, "sqlite3_exec", f.exec, missing);
    FindFunction(library, "sqlite3_extended_result_codes", f.extended_result_codes, missing);
    FindFunction(library, "sqlite3_finalize", f.finalize, missing);
    FindFunction(library, "sqlite3_get_autocommit", f.get_autocommit, missing);
    FindFunction(library, "sqlite3_last_insert_rowid", f.last_insert_rowid, missing);
    FindFunction(library, "sqlite3_open_v2", f.open_v2, missing);
    FindFunction(library, "sqlite3_prepare_v3", f.prepare_v3, missing);
    FindFunction(library, "sqlite3_reset", f.reset, missing);
    FindFunction(library, "sqlite3_step", f.step, missing);
    if (!missing.empty()) {
        // Kept loaded: another part of the process may use it too.
        failure = std::string(kSqlite) + " lacks " + missing;
        return false;
    }
    // SQLite's count of the memory it uses takes a global lock around every
    // allocation; nothing here reads it. Only possible before SQLite's first
    // use in the process (later it fails, harmlessly).
    f.config(SQLITE_CONFIG_MEMSTATUS, 0);
    // Set only here, after all lookups succeeded and config ran, so a true return always means a
    // load that found every function.
    loaded = true;
    return true;
}

const std::string& SqliteLoadFailure() {
    return failure;
}

const SqliteFunctions& Sqlite() {
    return functions;
}
