// What a plain read sees while other processes write the file.
//
// Between two calls an open keeps a read transaction of SQLite open, its
// snapshot, so that nothing can change under a scan between the calls.
// Before each plain read the snapshot is renewed to the file as it is now,
// except when a transaction of another open has committed since the
// snapshot began and the read continues a scan (Get Next, Get Previous, Get
// Direct, Stat): the scan then goes on in the records it started with, and
// the next Get by key value, First or Last starts in the new ones. A page
// listed along a key therefore shows the records before a transaction or
// the records after it, never some of each. Single writes (Insert, Update,
// Delete outside a transaction) are counted as no transaction: a scan sees
// them at its next call, as if it had started afresh from its record.
//
// A renewal and a commit exclude each other through the commit byte of the
// lock file: a transaction counts itself in the lock file and commits while
// it holds the byte exclusive; a read compares the count with the one its
// snapshot began with, and renews, while it holds the byte shared. A read
// that finds a commit under way keeps the snapshot it has (or, having none,
// starts one that the next continuing read will not renew).
#pragma once

#include <cstdint>

#include "recman/open_files.h"

// Prepares the open's snapshot for one plain read and holds the commit byte
// until it is destroyed: construct it before the read's statement runs.
// starts_scan: the read seeks by key value, First or Last. Does nothing
// inside the open's own transaction, whose reads see its writes.
class PlainRead {
  public:
    PlainRead(OpenFile& file, bool starts_scan);
    ~PlainRead();
    PlainRead(const PlainRead&) = delete;
    PlainRead& operator=(const PlainRead&) = delete;

  private:
    OpenFile& file_;
    bool holds_commit_byte_ = false;
};

// Ends the open's snapshot, if it has one: before a write, a locked read,
// a transaction or the close, which must see the file as it is now.
void EndSnapshot(OpenFile& file);

// Commits the open's transaction: waits (up to a few seconds) for the reads
// under way to finish, counts the transaction in the lock file and commits.
// 0, 85 when the commit byte could not be had, or the status of the commit.
// On failure the transaction is still open.
std::int16_t CommitTransaction(OpenFile& file);
