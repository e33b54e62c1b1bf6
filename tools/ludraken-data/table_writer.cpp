#include "table_writer.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "csv_fields.h"
#include "installation.h"
#include "recman/record_manager.h"

void ShowProgress(const std::string& what, int percent, int& shown) {
    percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
    if (percent == shown) return;
    shown = percent;
    const int width = 40, filled = percent * width / 100;
    std::fprintf(stderr, "\r%s [%s%s] %3d%%", what.c_str(), std::string(filled, '#').c_str(),
                 std::string(width - filled, ' ').c_str(), percent);
    if (percent == 100) std::fprintf(stderr, "\n");
}

namespace {

// One import's walk through the table: the new records arrive in key 0
// order, and the old record in hand is the first one along key 0 that no
// new record has been paired with or passed yet.
class TableWrite {
  public:
    TableWrite(const TableDef& table, ImportMode mode, bool lines)
        : table_(table), mode_(mode), lines_(lines) {}

    bool Run(const std::string& root, const RecordSource& next, const ProgressPercent& percent,
             std::string& error) {
        if (!OpenForWriting(root, error)) return false;
        // Nothing is read or written unless the transaction has begun.
        if (Ok()) ReadOld(kOpGetFirst);
        WriteEveryNewRecord(next, percent);
        if (mode_ == ImportMode::kReplace) DeleteRestOfOld();
        const bool ok = CommitOrAbort(error);
        CloseTable(file_);
        return ok;
    }

  private:
    bool Ok() const { return status_ == kRmOk && failure_.empty(); }

    // Opens the table beside its readers and starts the transaction; a
    // transaction that cannot start is reported by CommitOrAbort.
    bool OpenForWriting(const std::string& root, std::string& error) {
        status_ = OpenTable(root, table_, kOpenNormal, file_);
        if (status_ != kRmOk) {
            error = DataPath(root, table_) + ": cannot open it (" + StatusText(status_) +
                    (status_ == kRmFileLocked ? ", kept to itself by another program" : "") +
                    "); nothing was written";
            return false;
        }
        status_ = Call(kOpBeginTransaction, nullptr);
        return true;
    }

    std::int16_t Call(std::int16_t op, std::string* record, const std::string& key = {}) {
        char data[kRmMaxRecordLength];
        char key_buffer[256] = {};
        std::uint32_t length = sizeof data;
        const bool writes = op == kOpInsert || op == kOpUpdate;
        if (record != nullptr && writes) {
            std::memcpy(data, record->data(), record->size());
            length = static_cast<std::uint32_t>(record->size());
        }
        std::memcpy(key_buffer, key.data(), key.size());
        const std::int16_t status = RecordCall(op, file_.block, data, length, key_buffer, 255, 0);
        if (record != nullptr && !writes && (status == 0 || status == kRmDataBufferTooShort)) {
            record->assign(data, length);
        }
        return status;
    }

    // Reads the next old record along key 0 (op: first, next, or greater or
    // equal to key) into hand; none at the end of the table.
    void ReadOld(std::int16_t op, const std::string& key = {}) {
        status_ = Call(op, &old_, key);
        have_old_ = status_ == kRmOk;
        if (status_ == kRmEndOfFile) status_ = kRmOk;
        if (have_old_) old_image_ = KeyZeroImage(table_, old_);
    }

    // The old records whose keys come before the new record's: a replace
    // deletes them; merge and append keep them and seek past them at once.
    void PassOldBefore(const std::string& record, const std::string& image) {
        if (!have_old_ || !(old_image_ < image)) return;
        if (mode_ != ImportMode::kReplace) {
            const KeySpec& key = table_.spec.keys[0];
            ReadOld(kOpGetGreaterOrEqual, RecordKey(key, record.data()));
            return;
        }
        while (Ok() && have_old_ && old_image_ < image) {
            status_ = Call(kOpDelete, nullptr);
            if (Ok()) ReadOld(kOpGetNext);
        }
    }

    // A new record with the key of the old one in hand updates it (append
    // refuses it); any other is inserted.
    void WriteOne(std::string& record, const std::string& image) {
        if (!have_old_ || old_image_ != image) {
            InsertBeforeOld(record);
            return;
        }
        if (mode_ == ImportMode::kAppend) {
            failure_ = LinePrefix() + KeyText(table_, old_) +
                       " is in the table already: --mode append adds only new keys (--mode "
                       "merge updates them)";
            return;
        }
        if (old_ != record) status_ = Call(kOpUpdate, &record);
        if (Ok()) ReadOld(kOpGetNext);
    }

    // The new record is current once inserted and sorts before the old one
    // in hand, after every other record written so far: the next record
    // along the key is that old one again.
    void InsertBeforeOld(std::string& record) {
        status_ = Call(kOpInsert, &record);
        if (!Ok() || !have_old_) return;
        const std::string held = old_;
        ReadOld(kOpGetNext);
        if (Ok() && (!have_old_ || old_ != held)) {
            failure_ = "the records came back out of key order";
        }
    }

    void WriteEveryNewRecord(const RecordSource& next, const ProgressPercent& percent) {
        const bool terminal = ::isatty(2) != 0;
        int shown = -1;
        std::string record;
        std::string image(table_.spec.keys[0].length, '\0'), previous = image;
        while (Ok()) {
            if (!next(record, line_, failure_)) break;
            KeyZeroImageInto(table_, record.data(), image.data());
            if (written_ > 0 && image < previous) {
                failure_ = "the file changed while it was imported";
                break;
            }
            PassOldBefore(record, image);
            if (Ok()) WriteOne(record, image);
            if (!Ok()) break;
            ++written_;
            if (terminal && written_ % 1024 == 1) ShowProgress(table_.name, percent(), shown);
            std::swap(image, previous);
        }
        if (terminal && shown >= 0) {
            if (Ok()) ShowProgress(table_.name, 100, shown);
            if (shown != 100) std::fprintf(stderr, "\n");
        }
    }

    void DeleteRestOfOld() {
        while (Ok() && have_old_) {
            status_ = Call(kOpDelete, nullptr);
            if (Ok()) ReadOld(kOpGetNext);
        }
    }

    std::string LinePrefix() const {
        return lines_ ? "line " + std::to_string(line_) + ": " : std::string();
    }

    std::string StatusMessage() const {
        switch (status_) {
            case kRmDuplicateKey:
                return LinePrefix() + "duplicate key";
            case kRmRecordLocked:
                return "a record is locked by another program";
            case kRmFileLocked:
                return "another program is writing to " + std::string(table_.name) +
                       "; try again when it has finished";
            default:
                return StatusText(status_);
        }
    }

    bool CommitOrAbort(std::string& error) {
        if (Ok()) status_ = Call(kOpEndTransaction, nullptr);
        if (Ok()) return true;
        Call(kOpAbortTransaction, nullptr);
        error = (failure_.empty() ? StatusMessage() : failure_) + "; nothing was written";
        return false;
    }

    const TableDef& table_;
    const ImportMode mode_;
    const bool lines_;
    TableFile file_;
    std::int16_t status_ = kRmOk;
    std::string failure_;
    std::string old_, old_image_;
    bool have_old_ = false;
    std::size_t written_ = 0, line_ = 0;
};

}  // namespace

bool ImportModeNamed(const std::string& name, ImportMode& mode) {
    const struct {
        const char* name;
        ImportMode mode;
    } modes[] = {{"replace", ImportMode::kReplace},
                 {"merge", ImportMode::kMerge},
                 {"append", ImportMode::kAppend}};
    for (const auto& m : modes) {
        if (name == m.name) {
            mode = m.mode;
            return true;
        }
    }
    return false;
}

bool WriteRecords(const std::string& root, const TableDef& table, ImportMode mode,
                  const RecordSource& next, bool lines, const ProgressPercent& percent,
                  std::string& error) {
    return TableWrite(table, mode, lines).Run(root, next, percent, error);
}
