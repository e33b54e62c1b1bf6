#include "recman/open_files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "recman/file_locks.h"
#include "recman/record_manager.h"
#include "recman/scan_snapshot.h"

namespace {

// Marks the files of this engine in the row that describes them.
constexpr const char* kEngineTag = "ludraken-recman 1";
constexpr int kBusyTimeoutMs = 5000;

std::vector<std::unique_ptr<OpenFile>> open_files;
std::uint32_t next_generation = 1;

bool Prepare(sqlite3* db, const std::string& sql, sqlite3_stmt*& stmt) {
    return Sqlite().prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) ==
           SQLITE_OK;
}

void Finalize(sqlite3_stmt*& stmt) {
    Sqlite().finalize(stmt);
    stmt = nullptr;
}

const char* FileSqlText(FileSql which) {
    switch (which) {
        case FileSql::kReadRecord:
            return "SELECT data FROM records WHERE position = ?1";
        case FileSql::kInsertRecord:
            return "INSERT INTO records(data) VALUES (?1)";
        case FileSql::kNextPosition:
            // What the table's AUTOINCREMENT would give: past every position
            // ever used, deleted ones included.
            return "SELECT max(coalesce((SELECT seq FROM sqlite_sequence WHERE name = 'records'),"
                   " 0), coalesce((SELECT max(position) FROM records), 0)) + 1";
        case FileSql::kInsertRecordAt:
            return "INSERT INTO records(position, data) VALUES (?1, ?2)";
        case FileSql::kInsertRecords: {
            static const std::string text = [] {
                std::string sql = "INSERT INTO records(position, data) VALUES (?, ?)";
                for (std::size_t i = 1; i < kPendingBatch; ++i) sql += ", (?, ?)";
                return sql;
            }();
            return text.c_str();
        }
        case FileSql::kUpdateRecord:
            return "UPDATE records SET data = ?1 WHERE position = ?2";
        case FileSql::kDeleteRecord:
            return "DELETE FROM records WHERE position = ?1";
        case FileSql::kAddCount:
            return "UPDATE spec SET record_count = record_count + ?1";
        case FileSql::kReadCount:
            return "SELECT record_count FROM spec";
        case FileSql::kBegin:
            return "BEGIN IMMEDIATE";
        case FileSql::kBeginRead:
            return "BEGIN DEFERRED";
        case FileSql::kCommit:
            return "COMMIT";
        case FileSql::kRollback:
            return "ROLLBACK";
        case FileSql::kSavepoint:
            return "SAVEPOINT recman_write";
        case FileSql::kReleaseSavepoint:
            return "RELEASE recman_write";
        case FileSql::kRollbackToSavepoint:
            return "ROLLBACK TO recman_write";
        case FileSql::kCount:
            break;
    }
    return "";
}

// The statements of one key. A scan re-seeks from a bound (image, position)
// so that records inserted or deleted meanwhile by anyone are passed or
// found as a fresh scan would; while nothing changes it goes on stepping.
std::string KeySqlText(std::size_t key, KeySql which) {
    const std::string k = "key" + std::to_string(key);
    const std::string head = "SELECT k.image, k.position, r.data FROM " + k +
                             " AS k CROSS JOIN records AS r ON r.position = k.position ";
    const std::string up = " ORDER BY k.image, k.position";
    const std::string down = " ORDER BY k.image DESC, k.position DESC";
    switch (which) {
        case KeySql::kAfter:
            return head + "WHERE (k.image, k.position) > (?1, ?2)" + up;
        case KeySql::kBefore:
            return head + "WHERE (k.image, k.position) < (?1, ?2)" + down;
        case KeySql::kAbove:
            return head + "WHERE k.image > ?1" + up;
        case KeySql::kAtOrAbove:
            return head + "WHERE k.image >= ?1" + up;
        case KeySql::kBelow:
            return head + "WHERE k.image < ?1" + down;
        case KeySql::kAtOrBelow:
            return head + "WHERE k.image <= ?1" + down;
        case KeySql::kFirst:
            return head + up;
        case KeySql::kLast:
            return head + down;
        case KeySql::kExists:
            return "SELECT 1 FROM " + k + " WHERE image = ?1 LIMIT 1";
        case KeySql::kInsert:
            return "INSERT INTO " + k + "(image, position) VALUES (?1, ?2)";
        case KeySql::kRemove:
            return "DELETE FROM " + k + " WHERE image = ?1 AND position = ?2";
        case KeySql::kCount:
            break;
    }
    return {};
}

void FinalizeAll(OpenFile& file) {
    file.held.stmt = nullptr;
    for (sqlite3_stmt*& s : file.statements) Finalize(s);
    for (KeyStatements& k : file.keys) {
        for (sqlite3_stmt*& s : k) Finalize(s);
    }
    file.keys.clear();
}

// The tables a data file of this engine holds: the row that describes it was
// read, so a missing table is a damaged file, found here rather than on the
// first read that would need it.
bool HasTables(sqlite3* db, std::size_t key_count) {
    sqlite3_stmt* stmt = nullptr;
    if (!Prepare(db, "SELECT name FROM sqlite_schema WHERE type = 'table'", stmt)) {
        Sqlite().finalize(stmt);
        return false;
    }
    bool records = false;
    std::vector<bool> keys(key_count, false);
    while (Sqlite().step(stmt) == SQLITE_ROW) {
        const char* name = reinterpret_cast<const char*>(Sqlite().column_text(stmt, 0));
        if (name == nullptr) continue;
        const std::string table = name;
        if (table == "records") records = true;
        for (std::size_t k = 0; k < key_count; ++k) {
            if (table == "key" + std::to_string(k)) keys[k] = true;
        }
    }
    Sqlite().finalize(stmt);
    for (bool present : keys) records = records && present;
    return records;
}

// Memory the engine gives SQLite per open file: a page cache of 8 MB, and
// reads of the file through a memory map (the kernel's page cache is
// shared by every process, so a page read once costs no copy).
constexpr const char* kTuning =
    "PRAGMA synchronous = NORMAL; PRAGMA cache_size = -8192; PRAGMA mmap_size = 1073741824";

bool AccessRefused(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

// 0 when the file starts with the SQLite header; 30 for a file of random
// bytes or an empty one, refused before SQLite sees it; 46 when the file
// may not be read, 2 when reading fails.
std::int16_t SqliteHeaderStatus(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return AccessRefused(errno) ? kRmAccessDenied : kRmIoError;
    char header[100];
    const ssize_t n = ::read(fd, header, sizeof header);
    ::close(fd);
    if (n < 0) return kRmIoError;
    return n == static_cast<ssize_t>(sizeof header) &&
                   std::memcmp(header, "SQLite format 3", 16) == 0
               ? kRmOk
               : kRmNotOurFile;
}

// The path as an SQLite URI asking for an immutable database: with no
// "-wal" file beside it and a directory nobody can write, there is nothing
// to lock and no "-shm" file can be made.
std::string ImmutableUri(const std::string& path) {
    std::string uri = "file:";
    for (unsigned char c : path) {
        if (c == '%' || c == '?' || c == '#' || c < 0x20 || c >= 0x7F) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            uri += hex;
        } else {
            uri += static_cast<char>(c);
        }
    }
    return uri + "?immutable=1";
}

// Reads and checks the row that describes the file: 0, 30 (not ours) or 2.
std::int16_t LoadSpec(sqlite3* db, FileSpec& spec) {
    sqlite3_stmt* stmt = nullptr;
    if (!Prepare(db, "SELECT engine, create_block FROM spec WHERE id = 1", stmt)) {
        Sqlite().finalize(stmt);
        return kRmNotOurFile;
    }
    std::int16_t status = kRmNotOurFile;
    const int rc = Sqlite().step(stmt);
    if (rc == SQLITE_ROW) {
        const unsigned char* tag = Sqlite().column_text(stmt, 0);
        const void* block = Sqlite().column_blob(stmt, 1);
        const int size = Sqlite().column_bytes(stmt, 1);
        if (tag != nullptr && std::strcmp(reinterpret_cast<const char*>(tag), kEngineTag) == 0 &&
            block != nullptr &&
            ParseFileSpec(static_cast<const char*>(block), static_cast<std::uint32_t>(size),
                          spec) == kRmOk) {
            status = kRmOk;
        }
    } else if (rc != SQLITE_DONE && rc != SQLITE_CORRUPT && rc != SQLITE_NOTADB) {
        status = SqliteStatus(rc);
    }
    Sqlite().finalize(stmt);
    return status;
}

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    return text;
}

bool Exec(sqlite3* db, const std::string& sql) {
    return Sqlite().exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return true;
    struct stat st {};
    return ::stat(slash == 0 ? "/" : path.substr(0, slash).c_str(), &st) == 0 &&
           S_ISDIR(st.st_mode);
}

// Writes a fresh database with spec at tmp_path. False on any failure.
bool BuildDatabase(const std::string& tmp_path, const FileSpec& spec) {
    sqlite3* db = nullptr;
    if (Sqlite().open_v2(tmp_path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                         nullptr) != SQLITE_OK) {
        Sqlite().close(db);
        return false;
    }
    bool ok = Exec(db, "PRAGMA page_size = 4096") && Exec(db, "PRAGMA journal_mode = WAL") &&
              Exec(db, "BEGIN") &&
              Exec(db,
                   "CREATE TABLE spec(id INTEGER PRIMARY KEY CHECK (id = 1), engine TEXT NOT NULL,"
                   " record_length INTEGER NOT NULL, page_size INTEGER NOT NULL,"
                   " key_count INTEGER NOT NULL, owner TEXT NOT NULL,"
                   " record_count INTEGER NOT NULL, create_block BLOB NOT NULL)") &&
              Exec(db,
                   "CREATE TABLE records(position INTEGER PRIMARY KEY AUTOINCREMENT,"
                   " data BLOB NOT NULL)");
    for (std::size_t k = 0; ok && k < spec.keys.size(); ++k) {
        ok = Exec(db, "CREATE TABLE key" + std::to_string(k) +
                          "(image BLOB NOT NULL, position INTEGER NOT NULL,"
                          " PRIMARY KEY (image, position)) WITHOUT ROWID");
    }
    sqlite3_stmt* stmt = nullptr;
    if (ok) {
        ok = Prepare(db, "INSERT INTO spec VALUES (1, ?1, ?2, ?3, ?4, ?5, 0, ?6)", stmt);
    }
    if (ok) {
        const std::string block = FileSpecBuffer(spec);
        Sqlite().bind_text(stmt, 1, kEngineTag, -1, SQLITE_STATIC);
        Sqlite().bind_int(stmt, 2, spec.record_length);
        Sqlite().bind_int(stmt, 3, spec.page_size);
        Sqlite().bind_int(stmt, 4, static_cast<int>(spec.keys.size()));
        Sqlite().bind_blob(stmt, 5, spec.owner.data(), static_cast<int>(spec.owner.size()),
                           SQLITE_TRANSIENT);
        Sqlite().bind_blob(stmt, 6, block.data(), static_cast<int>(block.size()), SQLITE_TRANSIENT);
        ok = Sqlite().step(stmt) == SQLITE_DONE;
    }
    Sqlite().finalize(stmt);
    ok = ok && Exec(db, "COMMIT");
    // Closing the only connection checkpoints and removes the WAL file, so the
    // database is whole in one file when it is renamed into place.
    return Sqlite().close(db) == SQLITE_OK && ok;
}

}  // namespace

std::int16_t SqliteStatus(int rc) {
    const int primary = rc & 0xFF;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) return kRmFileLocked;
    if (primary == SQLITE_READONLY) return kRmAccessDenied;
    if (primary == SQLITE_FULL) return kRmDiskFull;
    return kRmIoError;
}

std::int16_t OpenRecordFile(const std::string& path, const std::string& owner, std::int8_t mode,
                            std::uint32_t& index) {
    if (mode != kOpenNormal && mode != kOpenReadOnly && mode != kOpenExclusive) {
        return kRmInvalidKeyNumber;
    }
    if (path.empty()) return kRmInvalidFileName;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return DirectoryOf(path) ? kRmFileNotFound : kRmInvalidFileName;
    if (!S_ISREG(st.st_mode)) return kRmInvalidFileName;
    if (const std::int16_t header = SqliteHeaderStatus(path); header != kRmOk) return header;
    if (!LoadSqlite()) return kRmInactive;

    auto file = std::make_unique<OpenFile>();
    file->path = path;
    file->read_only = mode == kOpenReadOnly;
    // A data file in a directory that cannot be written is read without
    // locks; keeping every other open out of it cannot be promised then.
    const bool unlocked = InReadOnlyDirectory(path);
    if (unlocked && mode == kOpenExclusive) return kRmAccessDenied;
    if (unlocked) {
        file->read_only = true;
    } else if (file->lock_fd = OpenLockFile(path); file->lock_fd < 0) {
        return AccessRefused(errno) ? kRmAccessDenied : kRmIoError;
    }
    auto fail = [&](std::int16_t status) {
        FinalizeAll(*file);
        UnmapWriteCounts(file->counts_map);
        Sqlite().close(file->db);
        if (file->lock_fd >= 0) ::close(file->lock_fd);
        return status;
    };
    if (!unlocked && !LockByte(file->lock_fd, kOpenLockByte, mode == kOpenExclusive)) {
        return fail(kRmFileLocked);
    }
    const int flags =
        (file->read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    struct stat wal {};
    const bool immutable = unlocked && ::stat((path + "-wal").c_str(), &wal) != 0;
    const int rc = immutable ? Sqlite().open_v2(ImmutableUri(path).c_str(), &file->db,
                                                flags | SQLITE_OPEN_URI, nullptr)
                             : Sqlite().open_v2(path.c_str(), &file->db, flags, nullptr);
    if (rc != SQLITE_OK)
        return fail(SqliteStatus(rc) == kRmAccessDenied ? kRmAccessDenied : kRmIoError);
    Sqlite().busy_timeout(file->db, kBusyTimeoutMs);
    Sqlite().extended_result_codes(file->db, 1);
    const std::int16_t status = LoadSpec(file->db, file->spec);
    if (status != kRmOk) return fail(status);
    if (!file->spec.owner.empty() && Trimmed(owner) != file->spec.owner) return fail(kRmWrongOwner);
    if (!HasTables(file->db, file->spec.keys.size())) return fail(kRmNotOurFile);
    if (!Exec(file->db, kTuning)) return fail(kRmIoError);
    file->keys.resize(file->spec.keys.size());
    file->counts_map = MapWriteCounts(file->lock_fd);
    file->in_use = true;
    file->generation = next_generation++;
    for (std::uint32_t i = 0; i < open_files.size(); ++i) {
        if (!open_files[i]) {
            open_files[i] = std::move(file);
            index = i;
            return kRmOk;
        }
    }
    open_files.push_back(std::move(file));
    index = static_cast<std::uint32_t>(open_files.size() - 1);
    return kRmOk;
}

void CloseRecordFile(std::uint32_t index) {
    if (index >= open_files.size() || !open_files[index]) return;
    OpenFile& file = *open_files[index];
    DropHeldScan(file);
    if (file.in_transaction) {
        if (sqlite3_stmt* rollback = Statement(file, FileSql::kRollback)) Sqlite().step(rollback);
    }
    EndSnapshot(file);
    FinalizeAll(file);
    UnmapWriteCounts(file.counts_map);
    Sqlite().close(file.db);
    // Closing the descriptor drops every lock of this open at once.
    if (file.lock_fd >= 0) ::close(file.lock_fd);
    open_files[index].reset();
}

sqlite3_stmt* Statement(OpenFile& file, FileSql which) {
    sqlite3_stmt*& stmt = file.statements[static_cast<int>(which)];
    if (stmt == nullptr && !Prepare(file.db, FileSqlText(which), stmt)) Finalize(stmt);
    return stmt;
}

sqlite3_stmt* KeyStatement(OpenFile& file, std::size_t key, KeySql which) {
    if (key >= file.keys.size()) return nullptr;
    sqlite3_stmt*& stmt = file.keys[key][static_cast<int>(which)];
    if (stmt == nullptr && !Prepare(file.db, KeySqlText(key, which), stmt)) Finalize(stmt);
    return stmt;
}

void DropHeldScan(OpenFile& file) {
    // Its bindings point into held.bound: the statement is bound afresh before
    // it is stepped again.
    if (file.held.stmt != nullptr) Sqlite().reset(file.held.stmt);
    file.held.stmt = nullptr;
}

bool CurrentWriteCounts(const OpenFile& file, WriteCounts& counts) {
    if (file.counts_map != nullptr) {
        counts = MappedWriteCounts(file.counts_map);
        return true;
    }
    return ReadWriteCounts(file.lock_fd, counts);
}

OpenFile* RecordFileAt(std::uint32_t index) {
    return index < open_files.size() ? open_files[index].get() : nullptr;
}

OpenFile* FindRecordFile(std::uint32_t index, std::uint32_t generation) {
    if (index >= open_files.size() || !open_files[index]) return nullptr;
    OpenFile* file = open_files[index].get();
    return file->generation == generation ? file : nullptr;
}

std::uint32_t RecordFileGeneration(std::uint32_t index) {
    return index < open_files.size() && open_files[index] ? open_files[index]->generation : 0;
}

std::vector<std::uint32_t> OpenRecordFileIndexes() {
    std::vector<std::uint32_t> indexes;
    for (std::uint32_t i = 0; i < open_files.size(); ++i) {
        if (open_files[i]) indexes.push_back(i);
    }
    return indexes;
}

std::int16_t CreateRecordFile(const std::string& path, const FileSpec& spec, bool replace) {
    if (path.empty() || path.back() == '/') return kRmInvalidFileName;
    if (!DirectoryOf(path)) return kRmInvalidFileName;
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && !replace) return kRmFileExists;
    if (exists && !S_ISREG(st.st_mode)) return kRmInvalidFileName;
    if (!LoadSqlite()) return kRmInactive;
    // Nobody may have the file open while it is made or replaced.
    const int lock_fd = OpenLockFile(path);
    if (lock_fd < 0) return kRmIoError;
    if (!LockByte(lock_fd, kOpenLockByte, true)) {
        ::close(lock_fd);
        return kRmFileLocked;
    }
    const std::string tmp_path = path + ".create-" + std::to_string(::getpid());
    std::remove(tmp_path.c_str());
    std::int16_t status = kRmOk;
    if (!BuildDatabase(tmp_path, spec)) {
        // The build says only that it failed. A file system left with less
        // room than a new file takes is the cause the operator can mend, so
        // it is told apart (looked at before the cut file is removed).
        constexpr unsigned long long kRoomOfANewFile = 64 * 1024;
        const std::size_t slash = path.rfind('/');
        const std::string directory = slash == std::string::npos ? "."
                                      : slash == 0               ? "/"
                                                                 : path.substr(0, slash);
        struct statvfs room {};
        const bool full =
            ::statvfs(directory.c_str(), &room) == 0 &&
            static_cast<unsigned long long>(room.f_bavail) * room.f_frsize < kRoomOfANewFile;
        status = full ? kRmDiskFull : kRmIoError;
    } else {
        // A WAL file left by the old file must not be replayed into the new one.
        std::remove((path + "-wal").c_str());
        std::remove((path + "-shm").c_str());
        if (::rename(tmp_path.c_str(), path.c_str()) != 0) status = kRmIoError;
    }
    std::remove(tmp_path.c_str());
    std::remove((tmp_path + "-wal").c_str());
    std::remove((tmp_path + "-shm").c_str());
    std::remove((tmp_path + "-journal").c_str());
    ::close(lock_fd);
    return status;
}
