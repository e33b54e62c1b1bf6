// The record manager: keyed files of fixed-length records behind the one
// call entry RecordCall. This header is its manual. Its second public header
// is file_spec.h: the layout of a data file (FileSpec), as a Create buffer
// gives it and a Stat answer returns it, for programs that build or read
// those buffers (the data tool, the benchmarks). open_files.h and
// file_locks.h are private to src/recman.
//
// FILES
// A data file lives in one of two storages, chosen when it is opened or
// created: as SQLite files (below), or, while SetRecordServer names a
// server, as a table on a PostgreSQL server (SERVER STORAGE). The calls,
// keys, order, positions, locks and statuses are the same on both.
// A data file ("DADES/CobramV.dat") is one SQLite database in WAL mode,
// readable with the plain sqlite3 shell. It holds
//   spec     one row: record length, page size, owner name and the Create
//            buffer the file was made from (keys, segments, collating table);
//   records  (position INTEGER PRIMARY KEY AUTOINCREMENT, data BLOB): every
//            record under a 32-bit position that only grows and is never
//            reused, so a position stays valid for as long as its record lives;
//   key0, key1 ...  (image BLOB, position INTEGER, PRIMARY KEY(image,
//            position)) WITHOUT ROWID: one table per key.
// The image of a key is computed when a record is written so that plain
// byte comparison is key order: binary segments byte-reversed (they hold
// little-endian unsigned numbers), segments with the alternate collating
// sequence mapped through its 256-byte table, other segments as they are.
// Duplicates of a key come back in the order they were inserted. Beside the
// data file lies its lock file, "<data file>-lock" (see LOCKS); its first
// 16 bytes count the transactions and the single writes committed on the
// file (see READS WHILE OTHERS WRITE).
//
// THE CALL
//   status = RecordCall(operation, position_block, data, data_length,
//                       key, key_length, key_number)
// operation     the codes below; + 200 asks for a single-record lock
//               without waiting (Get operations only).
// position_block  128 bytes owned by the caller, filled by Open, zeroed by
//               Close; opaque. It holds a handle into this process's table
//               of open files, the key number and the current position; the
//               current record and its key image live in process memory, so
//               a block is valid only in the process that opened it.
// data          the data buffer (at most 1536 bytes are ever used);
//               data_length: in, the bytes offered; out, the bytes returned.
// key           the key buffer: 256 bytes (a key is at most 255). Gets that
//               take a key value read the whole key from it; every Get
//               writes the key of the record reached into it.
// key_length    the size the caller declares for the key buffer. Keyed gets
//               (Equal, Greater ..) need it at least as long as the key
//               (else 21). Next, Previous, First, Last and Direct ignore it:
//               0 is fine there. The key written back is always the key's
//               full length: the key buffer must have room for it.
// key_number    the key of the operation (0 ..); for Open the open mode,
//               for Create whether an existing file may be replaced.
//
// OPERATIONS
//  0 Open      key: the path, zero-terminated or key_length long ("\" is
//              read as "/"). data: the owner name (up to a zero byte or
//              data_length; trailing blanks ignored). key_number: 0 normal,
//              -2 read-only (writes give 46), -4 exclusive (no other open of
//              the file, in any process, while this one lasts). A file in
//              a directory this process cannot write (a read-only
//              installation) is opened read-only without locks whatever
//              the mode: nothing can write it; exclusive gives 46 there.
//              46 also when the file may not be read.
//  1 Close     closes the file of the block and zeroes the block; an open
//              transaction is rolled back and its locks are released.
//  2 Insert    data: the record (data_length >= record length; only the
//              record length is stored). The new record becomes current for
//              key_number; key out: its key. 5 when a key without
//              duplicates already has that value (nothing is written).
//  3 Update    replaces the current record (its keys may change); 8 when
//              there is none, 84 when another holds its record lock.
//  4 Delete    deletes the current record; 8, 84 as for Update. Its key
//              image and position stay in memory, so Get Next and Get
//              Previous still move on from where it was.
//  5 Get Equal             first record (in key order) whose key equals the
//                          key buffer; 4 when there is none.
//  6 Get Next, 7 Get Previous  the record after / before the current one
//                          along key_number; 9 at the end of the file.
//  8 Get Greater, 9 Get Greater or Equal    first record in key order.
// 10 Get Less, 11 Get Less Than or Equal    last record in key order.
// 12 Get First, 13 Get Last                 (8..13: 9 when there is none.)
// 14 Create    data: the Create buffer (layout below; data_length covers it).
//              key: the path. key_number -1: an existing file is not
//              replaced (59); 0: an existing file is replaced. The file is
//              built beside the target and renamed into place, so a failed
//              or interrupted Create leaves no half file. Needs no open
//              file; the position block is not used.
// 15 Stat      data out: the Stat answer (layout below), data_length its
//              size; 22 when data_length is too short (nothing is written).
//              key out: the path, zero-terminated when key_length allows.
// 19 Begin Transaction  everything written through this block until End
//              is one atomic change; others keep seeing the file as before.
//              Takes the write byte of the lock file (85 when another
//              process writes); 37 when one is already active.
// 20 End Transaction    commits. 21 Abort Transaction  rolls back. (39
//              when there is none.)
//              On a file whose keys all take duplicates, the transaction's
//              Inserts are written 64 at a time (each still gets its position
//              and is current at once): a batch the storage cannot write is
//              answered by the Insert that fills it or the next other call,
//              and fails the transaction, which End Transaction then rolls
//              back, returning that status.
// 22 Get Position  data out: the 4-byte little-endian position of the
//              current record; 8 when there is none; 22 when data_length < 4.
// 23 Get Direct    data in: a 4-byte position; out: that record, which
//              becomes current for key_number; key out: its key. 43 when no
//              record has that position (0 included).
// 27 Unlock    releases the block's single-record lock.
// 28 Reset     closes every file this process has open (the block is not
//              read and may be all zero or all blanks).
// Any Get that succeeds makes the record reached the current record. A Get
// that fails leaves the current record, the data buffer and the key buffer
// as they were. When data_length is shorter than the record, a Get returns
// the first data_length bytes with status 22 and is otherwise a success.
//
// CREATE BUFFER AND STAT ANSWER (all integers little-endian)
// File block, 16 bytes:
//   0 u16 record length (1 .. 1536)      2 u16 page size (512 .. 4096, a
//   4 u16 number of keys (1 .. 24)          multiple of 512; kept, not used)
//   6 u32 record count (Stat only; ignored by Create)
//  10 u16 file flags (0)                 12 4 bytes owner name (Create only:
//                                           zero or blank padded; none when
//                                           empty; Stat answers zeros)
// Then one 16-byte block per key segment, the segments of key 0 first:
//   0 u16 position in the record, counted from 1
//   2 u16 length (a key's segments add up to at most 255)
//   4 u16 flags: 0x01 duplicates allowed (the flag of the key's first
//         segment counts), 0x04 binary (little-endian unsigned), 0x10
//         another segment of the same key follows, 0x20 alternate collating
//         sequence
//   6 .. 15 zero
// After the last block, when some segment has 0x20: the collating sequence,
// 1 signature byte 0xAC, 8 name bytes, the 256-byte table (the entry for
// byte b at +9+b). One collating sequence per file.
//
// STATUSES (0 success; the others this engine chose unless noted)
//  1 invalid operation (also an unknown lock bias)   2 I/O error (SQLite
//  3 the position block is not an open file             failed or a damaged file)
//  4 key value not found           5 duplicate key value
//  6 invalid key number or open mode    8 no current record
//  9 end of file                   11 invalid file name
// 12 file not found (Open)         18 disk full
// 20 the record manager cannot work: the SQLite library could not be loaded
//    (Open, Create; RecordFailureText says why)
// 21 key buffer too short
// 22 data buffer too short (a read still succeeds)
// 24 invalid page size   26 invalid number of keys   27 invalid key position
// 28 invalid record length        29 invalid key length
// 30 not a file of this engine (random bytes, empty, foreign or truncated
//    SQLite file)
// 37 transaction already active   39 no transaction active
// 43 invalid record address       46 access denied (read-only open, a
//    file that may not be read, a lock file that may not be written)
// 48 invalid alternate collating sequence   51 wrong owner name
// 59 the file already exists      84 record locked   85 file locked
// 95 the server cannot be reached (server storage; RecordFailureText says
//    which server and why)
//
// LOCKS
// Several processes share the files. Locks are Linux open-file-description
// locks (F_OFD_SETLK) on the lock file beside the data file, never on the
// SQLite file, whose own locks a close of ours would otherwise drop. Every
// open of a file has its own description, so locks belong to that open, are
// not dropped when another descriptor of the same file is closed, and
// vanish when the process dies.
//   byte 0      shared while the file is open; exclusive for an exclusive
//               open. A conflicting Open gets 85.
//   byte 1      the write byte: exclusive while a transaction is active,
//               shared for the length of a single write. Writes and locked
//               reads of others get 85 while a transaction holds it.
//   byte 2 + position  the single-record lock. A Get + 200 takes the lock
//               of the record it reaches (84 when another open holds it;
//               the Get then fails and nothing moves) and releases the one
//               it held before. Update and Delete of a record locked by
//               another open get 84. Plain Gets never lock and never wait.
//   byte 2^40   commit pending: exclusive while a transaction waits to
//               commit; plain Gets that see it leave the commit byte alone.
//   byte 2^40+1 the commit byte: exclusive for the instant of a
//               transaction's commit, shared by a plain Get, Get Direct or
//               Stat for the length of its call. End Transaction waits up to
//               5 seconds for it (85 after that; the transaction stays open).
// Unlock, Close and Reset release the block's locks.
//
// READS WHILE OTHERS WRITE
// A transaction of another process never blocks plain reads, and they see
// the file as it was before it until it commits. Between two calls an open
// keeps a read snapshot of the file; each plain read first renews it when
// the file has changed since, unless a transaction of another open has
// committed since the snapshot began and the read continues a scan: Get
// Next, Get Previous, Get Direct and Stat then go on in the records the scan
// started with, and the next Get Equal, Greater, Less, First or Last (with
// or without its lock bias), or any write, starts in the new records. So a
// page listed along a key shows the records of before a transaction or
// those of after it, never some of each. A single write of another process
// (outside a transaction) is seen at the next call, as if the scan had
// started afresh from its record. Locked Gets and writes always see the
// file as it is now.
//
// CRASHES
// Every write (and every transaction) is one SQLite transaction: a process
// killed at any moment leaves the file as it was before the write or the
// transaction, or with it complete. Files are synced in WAL mode with
// synchronous=NORMAL: a power loss may lose the last committed writes, never
// the file's consistency.
//
// SERVER STORAGE
// SetRecordServer(server, schema) sends every later Open and Create to the
// PostgreSQL server of the libpq connection string server; files opened
// before keep their storage. A data file is the table named after its base
// name ("DADES/CobramV.dat" is "CobramV"; the directory does not count) in
// the schema of the installation ("ludraken" unless told), readable with
// psql:
//   recman_files  (name, engine, create_block, record_count): one row per
//            data file of the schema, its Create buffer and record count;
//   <name>   (position bigint identity PRIMARY KEY, data bytea, key0 bytea,
//            key1 bytea ...): every record under a position from a sequence
//            that only grows (a position of a rolled-back insert is never
//            given again), and per key the same sort image as above, with a
//            btree index on (keyN, position) and, for a key without
//            duplicates, a unique index on keyN. bytea compares byte by
//            byte: no collation of the server takes part in key order.
// Every open has a connection of its own (a program of four files holds
// four): its locks and transaction are its own, as on the files. Open gives
// 12 when the table is missing, 30 when it has no catalog row of this
// engine or not the columns its Create buffer describes, 11 for a base name
// longer than 63 bytes or "recman_files".
// Reads: Get Equal, Greater ... fetch a short run of the records that
// follow in key order (20); Get Next and Get Previous are served from the
// run while it lasts, then fetch the next run (40) with (image, position)
// after or before the current record's. A run is served for 250 ms after it
// was read; any write of this process to the file drops every run of the
// process on that file. Gets with the lock bias always read the server.
// Locks are advisory locks of the server's sessions (pg_try_advisory_lock),
// keyed by the table and the position: never waited for, held by no open
// transaction, released by Close and Reset, and by the server when a
// connection ends however it ends (for a process that died, a moment after
// the server notices). The open lock and the write gate are the two-integer locks
// (table, 0) and (table, 1), shared or exclusive as bytes 0 and 1 of the
// lock file above; a single write holds the gate shared for its own
// transaction, Begin Transaction exclusive until End or Abort.
// Reads while others write: as on the files, a transaction of another open
// keeps out only other writers and locked reads (85); plain reads go on
// beside it and see the table as it was before it until it commits (the
// server's snapshots: the transaction's rows are invisible to every other
// session until COMMIT). Only an exclusive Open keeps every other open out.
// Unlike the files, an open keeps no snapshot between calls: each run is
// read as the table is when it is fetched, so a scan whose next run is
// fetched after another's commit goes on in the new records (a page listed
// along a key may show records of before the commit and after it).
// Transactions: Begin Transaction opens one on the server. Inserts of a
// transaction into a file whose keys all allow duplicates are sent in
// batches (COPY) before the next read, write or End; End sends the rest,
// the record count and COMMIT. A statement the server refuses inside a
// transaction gives the transaction up: End then gives 2 and writes nothing.
// Every write and every transaction is one transaction of the server: a
// process killed at any moment leaves the table as it was or with the
// change complete; how much survives a power loss is the server's setting.
// A lost server: every statement has a deadline (connect_timeout, then the
// server's statement_timeout and a little more on this side; see
// SetRecordServerTimeouts), so nothing waits for ever. A connection that
// dropped is opened again once per call; a read is tried again once on the
// new connection, a write is not (it may have been done). A server that
// stays away gives 95, as does a write that met the dropped connection. A
// transaction whose connection dropped is lost whole: its later writes and
// End give 2.
//
// CAVEATS
// - Server storage: a run read before another machine (or another process)
//   changed the file is still served for its 250 ms, so Get Next and
//   Previous may see such a change one run (at most 40 records) late. A
//   record another process deleted meanwhile may still be delivered from
//   the run; Update and Delete of it then give 8.
// - Server storage: a scan is not kept in the records it started with when
//   another process's transaction commits meanwhile (SERVER STORAGE).
// - Server storage: positions of records inserted by different processes
//   follow the order in which their inserts reached the server.
// - Not thread-safe: one thread of a process calls RecordCall.
// - A position block copied to another process means nothing there; after
//   fork the child must not use the parent's open files (Reset would close
//   the parent's SQLite connections in the child; it must only exit or exec).
// - Get Next / Previous re-seek from the current (image, position), so a
//   record inserted or deleted by a single write of another process between
//   two calls is handled as if the scan had started afresh from there; the
//   changes of another process's transaction reach a scan only at its next
//   seek (READS WHILE OTHERS WRITE).
// - The read snapshot an open keeps between calls holds back SQLite's
//   checkpoint: while an open sits between calls, the WAL file beside the
//   data file grows with what others write. A program ends every snapshot
//   with ReleaseReadSnapshots() before it waits for its operator, so the
//   WAL is folded back into the file while the program waits.
// - Files are read through a memory map of up to 1 GB (and an 8 MB page
//   cache per open): a data file that another program truncates while it
//   is open (nothing of this system ever does) would end the process with
//   SIGBUS on its next read of a page past the new end.
// - A transaction keeps out only other writers and locked reads (85); a
//   program that must keep every other open out of a file opens it
//   exclusively (and Create replacing a file needs nobody to have it open).
#pragma once

#include <cstdint>
#include <string>

// Operation codes.
constexpr std::int16_t kOpOpen = 0;
constexpr std::int16_t kOpClose = 1;
constexpr std::int16_t kOpInsert = 2;
constexpr std::int16_t kOpUpdate = 3;
constexpr std::int16_t kOpDelete = 4;
constexpr std::int16_t kOpGetEqual = 5;
constexpr std::int16_t kOpGetNext = 6;
constexpr std::int16_t kOpGetPrevious = 7;
constexpr std::int16_t kOpGetGreater = 8;
constexpr std::int16_t kOpGetGreaterOrEqual = 9;
constexpr std::int16_t kOpGetLess = 10;
constexpr std::int16_t kOpGetLessOrEqual = 11;
constexpr std::int16_t kOpGetFirst = 12;
constexpr std::int16_t kOpGetLast = 13;
constexpr std::int16_t kOpCreate = 14;
constexpr std::int16_t kOpStat = 15;
constexpr std::int16_t kOpBeginTransaction = 19;
constexpr std::int16_t kOpEndTransaction = 20;
constexpr std::int16_t kOpAbortTransaction = 21;
constexpr std::int16_t kOpGetPosition = 22;
constexpr std::int16_t kOpGetDirect = 23;
constexpr std::int16_t kOpUnlock = 27;
constexpr std::int16_t kOpReset = 28;
constexpr std::int16_t kLockBias = 200;  // single record, no wait

// Open modes (key_number of Open) and Create modes.
constexpr std::int8_t kOpenNormal = 0;
constexpr std::int8_t kOpenReadOnly = -2;
constexpr std::int8_t kOpenExclusive = -4;
constexpr std::int8_t kCreateReplace = 0;
constexpr std::int8_t kCreateKeepExisting = -1;

// Statuses.
constexpr std::int16_t kRmOk = 0;
constexpr std::int16_t kRmInvalidOperation = 1;
constexpr std::int16_t kRmIoError = 2;
constexpr std::int16_t kRmNotOpen = 3;
constexpr std::int16_t kRmKeyNotFound = 4;
constexpr std::int16_t kRmDuplicateKey = 5;
constexpr std::int16_t kRmInvalidKeyNumber = 6;
constexpr std::int16_t kRmNoCurrentRecord = 8;
constexpr std::int16_t kRmEndOfFile = 9;
constexpr std::int16_t kRmInvalidFileName = 11;
constexpr std::int16_t kRmFileNotFound = 12;
constexpr std::int16_t kRmDiskFull = 18;  // a write found no room left on the disk
constexpr std::int16_t kRmInactive = 20;  // the storage's library cannot be loaded
constexpr std::int16_t kRmKeyBufferTooShort = 21;
constexpr std::int16_t kRmDataBufferTooShort = 22;
constexpr std::int16_t kRmInvalidPageSize = 24;
constexpr std::int16_t kRmInvalidKeyCount = 26;
constexpr std::int16_t kRmInvalidKeyPosition = 27;
constexpr std::int16_t kRmInvalidRecordLength = 28;
constexpr std::int16_t kRmInvalidKeyLength = 29;
constexpr std::int16_t kRmNotOurFile = 30;
constexpr std::int16_t kRmTransactionActive = 37;
constexpr std::int16_t kRmNoTransaction = 39;
constexpr std::int16_t kRmInvalidPosition = 43;
constexpr std::int16_t kRmAccessDenied = 46;
constexpr std::int16_t kRmInvalidCollating = 48;
constexpr std::int16_t kRmWrongOwner = 51;
constexpr std::int16_t kRmFileExists = 59;
constexpr std::int16_t kRmRecordLocked = 84;
constexpr std::int16_t kRmFileLocked = 85;
constexpr std::int16_t kRmServerUnavailable = 95;

// Sizes.
constexpr std::uint32_t kRmPositionBlockSize = 128;
constexpr std::uint32_t kRmMaxRecordLength = 1536;
constexpr std::uint32_t kRmMaxKeyLength = 255;
constexpr std::uint32_t kRmFileBlockSize = 16;
constexpr std::uint32_t kRmSegmentBlockSize = 16;
constexpr std::uint32_t kRmCollatingSize = 1 + 8 + 256;
constexpr std::uint8_t kRmCollatingSignature = 0xAC;

// Segment flags.
constexpr std::uint16_t kSegDuplicates = 0x01;
constexpr std::uint16_t kSegBinary = 0x04;
constexpr std::uint16_t kSegContinued = 0x10;
constexpr std::uint16_t kSegAlternate = 0x20;

// Where later Opens and Creates go: server empty, the SQLite files;
// otherwise the PostgreSQL server of that libpq connection string, tables in
// schema ("ludraken" when empty). Opens already made keep their storage.
void SetRecordServer(const std::string& server, const std::string& schema = "");

// The deadlines of the server storage: connecting (seconds; 5 unless the
// connection string sets connect_timeout) and one statement (milliseconds;
// 10000). For tests and tools; the program keeps the defaults.
void SetRecordServerTimeouts(int connect_seconds, int statement_ms);

// The last failure to reach the server: "server (error)", the server as
// host, port and database (never a password); or, once status 20 has been
// given, why the SQLite library could not be loaded. Empty before any.
const std::string& RecordFailureText();

// The call entry. Never throws; every failure is a status.
std::int16_t RecordCall(std::int16_t operation, char* position_block, char* data,
                        std::uint32_t& data_length, char* key, std::uint8_t key_length,
                        std::int8_t key_number);

// Ends the read snapshot of every open file outside a transaction: call it
// before waiting for anything slow (the operator's next key), so that no
// read transaction holds back the checkpoints of the files meanwhile. The
// next plain read starts a new snapshot and sees everything committed.
void ReleaseReadSnapshots();
