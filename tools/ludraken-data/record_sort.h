// Sorting an import's records along key 0 in memory of a fixed size: the
// records are gathered into runs, each run sorted in memory and, when there
// is more than one, written to a scratch file; the runs are then merged.
// Equal keys keep the order in which they were added.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tables.h"

struct SortOptions {
    // The memory for the records of one run, and for the read buffers of
    // the runs being merged.
    std::size_t run_bytes = 16 * 1024 * 1024;
    // The most runs merged at once; more are first merged into longer runs.
    std::size_t merge_width = 64;
    // Where the runs are written: unnamed files that vanish when closed,
    // whichever way the process ends.
    std::string scratch_dir;
};

class ScratchFile;

class RecordSorter {
  public:
    RecordSorter(const TableDef& table, SortOptions options);
    ~RecordSorter();
    RecordSorter(const RecordSorter&) = delete;
    RecordSorter& operator=(const RecordSorter&) = delete;

    // Adds a record (as long as the table's records) with its CSV line. A
    // full run is sorted and written out first; false with error when that
    // fails (a full disk).
    bool Add(const std::string& record, std::size_t line, std::string& error);

    // Whether the records added so far fill the memory of one run.
    bool Full() const { return held_ == capacity_; }

    // Records added so far, and runs written to disk.
    std::size_t Count() const { return count_; }
    std::size_t SpilledRuns() const { return runs_.size(); }

    // Ends the adding and prepares the merge: false with error when a run
    // cannot be written or the runs cannot be merged down.
    bool Finish(std::string& error);

    // The records in key 0 order after Finish: false at the end (error
    // empty) or when a run cannot be read back (error set).
    bool Next(std::string& record, std::size_t& line, std::string& error);

  private:
    struct Run {
        std::uint64_t offset = 0;  // in the scratch file, in bytes
        std::uint64_t count = 0;   // records
    };
    class Merge;

    void SortHeld();
    bool SpillHeld(std::string& error);
    bool MergeDown(std::string& error);

    const TableDef& table_;
    const SortOptions options_;
    const std::size_t record_size_, image_size_, entry_size_;
    std::size_t capacity_ = 0;   // records of one run
    std::size_t held_ = 0;       // records in memory
    bool held_in_order_ = true;  // in key order as they were added
    std::size_t count_ = 0;
    std::vector<char> entries_;          // image, line, record
    std::vector<std::uint32_t> order_;   // of the entries, sorted
    std::size_t next_held_ = 0;          // when the run in memory is the only one
    std::unique_ptr<ScratchFile> file_;  // the runs written so far
    std::vector<Run> runs_;
    std::unique_ptr<Merge> merge_;
};
