#include "record_sort.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

// An unnamed file in a directory, written at its end through a buffer and
// read anywhere. It has no name from the start (O_TMPFILE) or from right
// after it is made, so it vanishes when it is closed or the process ends,
// however it ends, and cannot clash with anything in the directory.
class ScratchFile {
  public:
    static std::unique_ptr<ScratchFile> Make(const std::string& dir, std::string& error) {
        const std::string where = dir.empty() ? "." : dir;
        int fd = ::open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
            // The file system cannot make unnamed files: make a named one
            // and take its name away at once.
            std::string name = where + "/.ludraken-sort-XXXXXX";
            fd = ::mkostemp(name.data(), O_CLOEXEC);
            if (fd >= 0) ::unlink(name.c_str());
        }
        if (fd < 0) {
            error = "cannot make a scratch file in " + where +
                    " to sort the rows: " + std::strerror(errno);
            return nullptr;
        }
        return std::unique_ptr<ScratchFile>(new ScratchFile(fd, where));
    }

    ~ScratchFile() { ::close(fd_); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // Bytes appended so far, those still in the buffer included.
    std::uint64_t Size() const { return flushed_ + buffer_.size(); }

    bool Append(const char* data, std::size_t size, std::string& error) {
        if (buffer_.size() + size > kBufferBytes && !Flush(error)) return false;
        buffer_.insert(buffer_.end(), data, data + size);
        return true;
    }

    bool Flush(std::string& error) {
        std::size_t done = 0;
        while (done < buffer_.size()) {
            const ssize_t n = ::pwrite(fd_, buffer_.data() + done, buffer_.size() - done,
                                       static_cast<off_t>(flushed_ + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                const int cause = n < 0 ? errno : ENOSPC;
                error = "cannot write the rows being sorted to a scratch file in " + dir_ + ": " +
                        std::strerror(cause) +
                        (cause == ENOSPC || cause == EDQUOT || cause == EFBIG
                             ? " (rows out of key order are sorted on disk, which needs about "
                               "as much free space there as the CSV file takes)"
                             : "");
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        flushed_ += done;
        buffer_.clear();
        return true;
    }

    // Reads size bytes at offset, which must have been flushed.
    bool ReadAt(std::uint64_t offset, char* data, std::size_t size, std::string& error) const {
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n =
                ::pread(fd_, data + done, size - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                error = "cannot read back the rows being sorted from a scratch file in " + dir_ +
                        ": " + (n < 0 ? std::strerror(errno) : "the file is shorter than written");
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

  private:
    static constexpr std::size_t kBufferBytes = 1024 * 1024;

    ScratchFile(int fd, std::string dir) : fd_(fd), dir_(std::move(dir)) {
        buffer_.reserve(kBufferBytes);
    }

    int fd_;
    std::string dir_;
    std::vector<char> buffer_;
    std::uint64_t flushed_ = 0;
};

// The runs [first, last) of a scratch file merged into one sequence of
// entries (line, record) in key 0 order; of equal keys, the one of the
// earlier run first, so that the order of adding holds.
class RecordSorter::Merge {
  public:
    Merge(const TableDef& table, const ScratchFile& file, const std::vector<Run>& runs,
          std::size_t first, std::size_t last, std::size_t buffer_bytes)
        : table_(table),
          file_(file),
          entry_size_(sizeof(std::uint64_t) + table.record_size),
          image_size_(table.spec.keys[0].length) {
        const std::size_t count = last - first;
        const std::size_t per_run = std::max<std::size_t>(1, buffer_bytes / count / entry_size_);
        sources_.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            Source& s = sources_[i];
            s.next = runs[first + i].offset;
            s.end = s.next + runs[first + i].count * entry_size_;
            s.buffer.resize(per_run * entry_size_);
            s.image.resize(image_size_);
        }
    }

    // The next entry, valid until the following call; false at the end
    // (error empty) or when a run cannot be read (error set).
    bool Next(const char*& entry, std::string& error) {
        if (!started_) {
            started_ = true;
            for (std::size_t i = 0; i < sources_.size(); ++i) {
                if (!Load(sources_[i], error)) return false;
                if (sources_[i].at < sources_[i].filled) heap_.push_back(i);
            }
            std::make_heap(heap_.begin(), heap_.end(), After());
        } else if (!heap_.empty()) {
            // The entry handed out last moves on.
            std::pop_heap(heap_.begin(), heap_.end(), After());
            Source& s = sources_[heap_.back()];
            s.at += entry_size_;
            if (!Load(s, error)) return false;
            if (s.at < s.filled) {
                std::push_heap(heap_.begin(), heap_.end(), After());
            } else {
                heap_.pop_back();
            }
        }
        if (heap_.empty()) return false;
        const Source& s = sources_[heap_.front()];
        entry = s.buffer.data() + s.at;
        return true;
    }

  private:
    struct Source {
        std::uint64_t next = 0, end = 0;  // what is left of the run in the file
        std::vector<char> buffer;
        std::size_t at = 0, filled = 0;  // the current entry, the bytes read
        std::string image;               // of the current entry
    };

    // True when run a's entry comes after run b's: std's heaps keep the
    // greatest on top.
    struct AfterOf {
        const Merge* merge;
        bool operator()(std::size_t a, std::size_t b) const {
            const int c = std::memcmp(merge->sources_[a].image.data(),
                                      merge->sources_[b].image.data(), merge->image_size_);
            return c > 0 || (c == 0 && a > b);
        }
    };
    AfterOf After() const { return AfterOf{this}; }

    // Refills the buffer of a source that has used it up, and takes the
    // image of its current entry.
    bool Load(Source& s, std::string& error) {
        if (s.at == s.filled && s.next < s.end) {
            const std::size_t size =
                static_cast<std::size_t>(std::min<std::uint64_t>(s.buffer.size(), s.end - s.next));
            if (!file_.ReadAt(s.next, s.buffer.data(), size, error)) return false;
            s.next += size;
            s.at = 0;
            s.filled = size;
        }
        if (s.at < s.filled) {
            KeyZeroImageInto(table_, s.buffer.data() + s.at + sizeof(std::uint64_t),
                             s.image.data());
        }
        return true;
    }

    const TableDef& table_;
    const ScratchFile& file_;
    const std::size_t entry_size_, image_size_;
    std::vector<Source> sources_;
    std::vector<std::size_t> heap_;
    bool started_ = false;
};

RecordSorter::RecordSorter(const TableDef& table, SortOptions options)
    : table_(table),
      options_(std::move(options)),
      record_size_(table.record_size),
      image_size_(table.spec.keys[0].length),
      entry_size_(image_size_ + sizeof(std::uint64_t) + record_size_) {
    capacity_ =
        std::max<std::size_t>(2, options_.run_bytes / (entry_size_ + sizeof(std::uint32_t)));
}

RecordSorter::~RecordSorter() = default;

bool RecordSorter::Add(const std::string& record, std::size_t line, std::string& error) {
    if (held_ == capacity_ && !SpillHeld(error)) return false;
    if (entries_.capacity() == 0) entries_.reserve(capacity_ * entry_size_);
    entries_.resize((held_ + 1) * entry_size_);
    char* entry = entries_.data() + held_ * entry_size_;
    KeyZeroImageInto(table_, record.data(), entry);
    if (held_ > 0 && std::memcmp(entry - entry_size_, entry, image_size_) > 0)
        held_in_order_ = false;
    const std::uint64_t line64 = line;
    std::memcpy(entry + image_size_, &line64, sizeof line64);
    std::memcpy(entry + image_size_ + sizeof line64, record.data(), record_size_);
    ++held_;
    ++count_;
    return true;
}

void RecordSorter::SortHeld() {
    order_.resize(held_);
    for (std::size_t i = 0; i < held_; ++i) order_[i] = static_cast<std::uint32_t>(i);
    if (held_in_order_) return;  // as a file in key order comes
    const char* base = entries_.data();
    const std::size_t size = entry_size_, image = image_size_;
    std::sort(order_.begin(), order_.end(), [base, size, image](std::uint32_t a, std::uint32_t b) {
        const int c = std::memcmp(base + a * size, base + b * size, image);
        return c < 0 || (c == 0 && a < b);
    });
}

bool RecordSorter::SpillHeld(std::string& error) {
    if (!file_ && !(file_ = ScratchFile::Make(options_.scratch_dir, error))) return false;
    SortHeld();
    Run run;
    run.offset = file_->Size();
    run.count = held_;
    for (const std::uint32_t i : order_) {
        const char* entry = entries_.data() + i * entry_size_ + image_size_;
        if (!file_->Append(entry, entry_size_ - image_size_, error)) return false;
    }
    runs_.push_back(run);
    held_ = 0;
    held_in_order_ = true;
    entries_.clear();
    return true;
}

bool RecordSorter::MergeDown(std::string& error) {
    const std::size_t width = std::max<std::size_t>(2, options_.merge_width);
    const std::size_t disk_entry = entry_size_ - image_size_;
    while (runs_.size() > width) {
        std::unique_ptr<ScratchFile> merged = ScratchFile::Make(options_.scratch_dir, error);
        if (!merged) return false;
        std::vector<Run> longer;
        for (std::size_t first = 0; first < runs_.size(); first += width) {
            const std::size_t last = std::min(runs_.size(), first + width);
            Merge merge(table_, *file_, runs_, first, last, options_.run_bytes);
            Run run;
            run.offset = merged->Size();
            const char* entry = nullptr;
            while (merge.Next(entry, error)) {
                if (!merged->Append(entry, disk_entry, error)) return false;
                ++run.count;
            }
            if (!error.empty()) return false;
            longer.push_back(run);
        }
        if (!merged->Flush(error)) return false;
        file_ = std::move(merged);
        runs_ = std::move(longer);
    }
    return true;
}

bool RecordSorter::Finish(std::string& error) {
    error.clear();
    if (runs_.empty()) {
        SortHeld();
        next_held_ = 0;
        return true;
    }
    if (held_ > 0 && !SpillHeld(error)) return false;
    // The memory of the runs goes back before the merge takes its buffers.
    std::vector<char>().swap(entries_);
    std::vector<std::uint32_t>().swap(order_);
    if (!file_->Flush(error) || !MergeDown(error)) return false;
    merge_ = std::make_unique<Merge>(table_, *file_, runs_, 0, runs_.size(), options_.run_bytes);
    return true;
}

bool RecordSorter::Next(std::string& record, std::size_t& line, std::string& error) {
    std::uint64_t line64 = 0;
    if (!merge_) {
        if (next_held_ == held_) return false;
        const char* entry = entries_.data() + order_[next_held_++] * entry_size_ + image_size_;
        std::memcpy(&line64, entry, sizeof line64);
        record.assign(entry + sizeof line64, record_size_);
        line = static_cast<std::size_t>(line64);
        return true;
    }
    const char* entry = nullptr;
    if (!merge_->Next(entry, error)) return false;
    std::memcpy(&line64, entry, sizeof line64);
    record.assign(entry + sizeof line64, record_size_);
    line = static_cast<std::size_t>(line64);
    return true;
}
