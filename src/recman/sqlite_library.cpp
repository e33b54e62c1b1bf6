#include "recman/sqlite_library.h"

#include <dlfcn.h>

namespace {

constexpr const char* kSqlite = "libsqlite3.so.0";

SqliteFunctions functions{};
bool loaded = false;
std::string failure;

template <typename Function>
void Find(void* library, const char* name, Function& function, std::string& missing) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    if (function == nullptr && missing.empty()) missing = name;
}

}  // namespace

bool LoadSqlite() {
    if (loaded) return true;
    if (!failure.empty()) return false;
    void* library = ::dlopen(kSqlite, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = ::dlerror();
        failure = std::string("cannot load ") + kSqlite + ": " + (why != nullptr ? why : "?");
        return false;
    }
    std::string missing;
    SqliteFunctions& f = functions;
    Find(library, "sqlite3_bind_blob", f.bind_blob, missing);
    Find(library, "sqlite3_bind_int", f.bind_int, missing);
    Find(library, "sqlite3_bind_int64", f.bind_int64, missing);
    Find(library, "sqlite3_bind_text", f.bind_text, missing);
    Find(library, "sqlite3_busy_timeout", f.busy_timeout, missing);
    Find(library, "sqlite3_clear_bindings", f.clear_bindings, missing);
    Find(library, "sqlite3_close", f.close, missing);
    Find(library, "sqlite3_column_blob", f.column_blob, missing);
    Find(library, "sqlite3_column_bytes", f.column_bytes, missing);
    Find(library, "sqlite3_column_int64", f.column_int64, missing);
    Find(library, "sqlite3_column_text", f.column_text, missing);
    Find(library, "sqlite3_config", f.config, missing);
    Find(library, "sqlite3_exec", f.exec, missing);
    Find(library, "sqlite3_extended_result_codes", f.extended_result_codes, missing);
    Find(library, "sqlite3_finalize", f.finalize, missing);
    Find(library, "sqlite3_get_autocommit", f.get_autocommit, missing);
    Find(library, "sqlite3_last_insert_rowid", f.last_insert_rowid, missing);
    Find(library, "sqlite3_open_v2", f.open_v2, missing);
    Find(library, "sqlite3_prepare_v3", f.prepare_v3, missing);
    Find(library, "sqlite3_reset", f.reset, missing);
    Find(library, "sqlite3_step", f.step, missing);
    if (!missing.empty()) {
        // Kept loaded: another part of the process may use it too.
        failure = std::string(kSqlite) + " lacks " + missing;
        return false;
    }
    // SQLite's count of the memory it uses takes a global lock around every
    // allocation; nothing here reads it. Only possible before SQLite's first
    // use in the process (later it fails, harmlessly).
    f.config(SQLITE_CONFIG_MEMSTATUS, 0);
    loaded = true;
    return true;
}

const std::string& SqliteLoadFailure() {
    return failure;
}

const SqliteFunctions& Sqlite() {
    return functions;
}
