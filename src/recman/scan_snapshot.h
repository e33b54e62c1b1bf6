// What a plain read sees while other processes write the file.
//
// Between two calls an open keeps a read transaction of SQLite open, its
// snapshot, so that nothing can change under a scan between the calls.
// Before each plain read the snapshot is renewed when the file has changed
// since it began, except when a transaction of another open has committed
// since and the read continues a scan (Get Next, Get Previous, Get Direct,
// Stat): the scan then goes on in the records it started with, and the next
// Get by key value, First or Last starts in the new ones. A page listed
// along a key therefore shows the records before a transaction or the
// records after it, never some of each. Single writes (Insert, Update,
// Delete outside a transaction) are seen at the next call, as if the scan
// had started afresh from its record.
//
// Whether the file has changed, the lock file tells: a transaction counts
// itself there just before it commits, a single write just after. A renewal
// and a commit exclude each other through the commit byte: a transaction
// counts itself and commits while it holds the byte exclusive; a read that
// finds the counts changed compares them, and renews, while it holds the
// byte shared. A read that finds a commit under way keeps the snapshot it
// has (or, having none, starts one that the next continuing read will not
// renew).
#pragma once

#include <cstdint>

#include "recman/open_files.h"

// Prepares the open's snapshot for one plain read and holds the commit byte
// (when it takes it) until it is destroyed: construct it just before the
// read's statement runs. starts_scan: the read seeks by key value, First or
// Last. Does nothing inside the open's own transaction, whose reads see its
// writes.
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

// Ends the snapshot of every open outside a transaction (declared for the
// program in record_manager.h as ReleaseReadSnapshots).
void EndReadSnapshots();

// Commits the open's transaction: waits (up to a few seconds) for the reads
// under way to finish, counts the transaction in the lock file and commits.
// 0, 85 when the commit byte could not be had, or the status of the commit.
// On failure the transaction is still open.
std::int16_t CommitTransaction(OpenFile& file);

// Counts a single write that has just committed, so that the other opens
// renew their snapshots.
void CountCommittedWrite(OpenFile& file);
