// Property: the record engine driven by any stream of operations (inserts,
// updates, deletes, keyed and positional gets with and without the record
// lock, transactions ended or aborted, close and reopen) behaves as a plain
// in-memory model of keyed records: every status and every record returned
// is the model's; positions only grow; and afterwards every key lists every
// record in key order (equal keys in insertion order), forward with Get
// First and Get Next and backward with Get Last and Get Previous. No crash.
//
// Input: the file's layout (record length, keys of one or two segments,
// plain, binary or alternate-collated, with or without duplicates), then
// the operations.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "recman/file_spec.h"
#include "recman/record_manager.h"

namespace {

// ---- The model -------------------------------------------------------------

struct Model {
    FileSpec spec;
    // Ordered by position, so the scans over it in Clashes, the keyed get and the direct get go
    // through the records in the order of their positions.
    std::map<std::uint32_t, std::string> records;  // position -> record
    // An insert outside a transaction, or one whose transaction ended, raises this; every new
    // position must lie above it and above highest_in_transaction.
    std::uint32_t highest_committed = 0;           // positions are never reused past it
    // Set to 0 at Begin, folded into highest_committed at End and dropped at Abort, so positions
    // handed out in an aborted transaction are not counted as used.
    std::uint32_t highest_in_transaction = 0;
    bool in_transaction = false;
    // A copy of records taken at Begin; Abort, and a Close inside a transaction, put it back.
    std::map<std::uint32_t, std::string> before_transaction;
    // The current record: its position and contents (kept after a delete,
    // so that Next and Previous move on from it).
    std::uint32_t current = 0;
    // Next and Previous build their starting (image, position) from this copy, because a deleted
    // record is no longer in records.
    std::string current_record;
    // Set by a delete: an update or delete then expects kRmNoCurrentRecord, while Next and
    // Previous still move on from the deleted record.
    bool current_deleted = false;

    // The key's bytes as the records hold them.
    std::string RawKey(std::size_t k, const std::string& record) const {
        // Segments are joined in the key's order, not the record's: with segments (offset 2,
        // length 3) and (offset 0, length 1), the record "abcdef" gives "cdea".
        std::string raw;
        for (const KeySegment& seg : spec.keys[k].segments)
            raw += record.substr(seg.offset, seg.length);
        return raw;
    }

    // Bytes that compare as the key orders: binary segments are
    // little-endian numbers, alternate segments go through the table.
    std::string Image(std::size_t k, const std::string& raw) const {
        std::string image;
        std::size_t at = 0;
        for (const KeySegment& seg : spec.keys[k].segments) {
            std::string part = raw.substr(at, seg.length);
            // Reversing a little-endian number puts its most significant byte first, so the bytes
            // 01 02 (0x0201) become 02 01 and order right against 03 01 (0x0103) under string
            // comparison, which std::string does on unsigned bytes.
            if (seg.flags & kSegBinary)
                std::reverse(part.begin(), part.end());
            else if ((seg.flags & kSegAlternate) && spec.has_collating)
                for (char& c : part)
                    c = static_cast<char>(spec.collating[static_cast<unsigned char>(c)]);
            image += part;
            // raw holds the segments back to back, so at walks through it one segment length at a
            // time.
            at += seg.length;
        }
        return image;
    }

    using Entry = std::pair<std::string, std::uint32_t>;  // image, position

    // Sorting pairs puts equal images in position order; positions grow with each insert, so that
    // order is the order of insertion.
    std::vector<Entry> Order(std::size_t k) const {
        std::vector<Entry> entries;
        for (const auto& [position, record] : records)
            entries.push_back({Image(k, RawKey(k, record)), position});
        std::sort(entries.begin(), entries.end());
        return entries;
    }

    // Another record (not at position) already holds image on a key without
    // duplicates.
    bool Clashes(const std::string& record, std::uint32_t position) const {
        // Keys that allow duplicates are skipped; any one key without duplicates on which another
        // record has the same image is enough.
        for (std::size_t k = 0; k < spec.keys.size(); ++k) {
            if (spec.keys[k].duplicates) continue;
            const std::string image = Image(k, RawKey(k, record));
            for (const auto& [other, stored] : records)
                if (other != position && Image(k, RawKey(k, stored)) == image) return true;
        }
        return false;
    }
};

// ---- The engine --------------------------------------------------------------

struct Reply {
    std::int16_t status;
    std::string record;
    std::string key;
};

// The position block of the open file, shared by every Call; open() zeroes it, and Create uses a
// block of its own.
char block[kRmPositionBlockSize];

Reply Call(std::int16_t op, std::int8_t key_number, const std::string& data_in = "",
           const std::string& key_in = "") {
    std::string data = data_in;
    // A write sends only its record's bytes; a call without data offers the largest length, so
    // that a get has room for any record.
    std::uint32_t length =
        data_in.empty() ? kRmMaxRecordLength : static_cast<std::uint32_t>(data_in.size());
    data.resize(kRmMaxRecordLength, '\0');
    std::string key = key_in;
    // The key buffer is 256 bytes of zeros, of which 255 are offered to the engine.
    key.resize(256, '\0');
    Reply reply;
    reply.status = RecordCall(op, block, data.data(), length, key.data(), 255, key_number);
    // Cut to length as it stands once RecordCall has returned.
    reply.record = data.substr(0, length);
    reply.key = key;
    return reply;
}

std::uint32_t EnginePosition() {
    const Reply reply = Call(kOpGetPosition, 0);
    FUZZ_CHECK(reply.status == kRmOk,
               "Get Position after a write: " + std::to_string(reply.status));
    std::uint32_t position = 0;
    // Get Position puts the 4-byte position at the start of the data, read here in the host's byte
    // order.
    std::memcpy(&position, reply.record.data(), 4);
    return position;
}

std::string Hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) out += {kDigits[c >> 4], kDigits[c & 15]};
    return out;
}

// A get whose outcome the model knows: the status, and on success the record
// at the expected position with its key, which becomes current.
void ExpectGet(Model& model, const Reply& reply, std::size_t k,
               const std::optional<std::uint32_t>& expected, std::int16_t not_found,
               const std::string& what) {
    if (!expected) {
        // Without an expected record, only the status is checked and the model's current record
        // stays as it was.
        FUZZ_CHECK(reply.status == not_found,
                   what + ": status " + std::to_string(reply.status) + ", expected none");
        return;
    }
    const std::string& record = model.records.at(*expected);
    FUZZ_CHECK(reply.status == kRmOk && reply.record == record,
               what + ": status " + std::to_string(reply.status) + " record " + Hex(reply.record) +
                   ", expected " + Hex(record) + " at " + std::to_string(*expected));
    const std::string raw = model.RawKey(k, record);
    // Only the first raw.size() bytes of the key buffer are compared; the rest of the buffer is
    // not checked.
    FUZZ_CHECK(reply.key.compare(0, raw.size(), raw) == 0, what + ": key written back");
    // The position the engine reports must match the expected one byte for byte, in the host's
    // order.
    FUZZ_CHECK(Call(kOpGetPosition, 0)
                       .record.compare(
                           0, 4, std::string(reinterpret_cast<const char*>(&*expected), 4)) == 0,
               what + ": position of the record reached");
    model.current = *expected;
    model.current_record = record;
    model.current_deleted = false;
}

enum class Seek { kEqual, kGreater, kGreaterOrEqual, kLess, kLessOrEqual };

std::optional<std::uint32_t> Find(const Model& model, std::size_t k, const std::string& image,
                                  Seek seek) {
    // Equal and the greater seeks scan from the front, the lesser seeks from the back: with images
    // "b" at 3 and "b" at 5, Equal "b" gives 3 and Less or Equal "b" gives 5.
    const std::vector<Model::Entry> order = model.Order(k);
    switch (seek) {
        case Seek::kEqual:
        case Seek::kGreaterOrEqual:
            for (const auto& entry : order)
                if (seek == Seek::kEqual ? entry.first == image : entry.first >= image)
                    return entry.second;
            return std::nullopt;
        case Seek::kGreater:
            for (const auto& entry : order)
                if (entry.first > image) return entry.second;
            return std::nullopt;
        case Seek::kLess:
        case Seek::kLessOrEqual:
            for (auto it = order.rbegin(); it != order.rend(); ++it)
                if (seek == Seek::kLess ? it->first < image : it->first <= image) return it->second;
            return std::nullopt;
    }
    return std::nullopt;
}

FileSpec MakeSpec(fuzz::InputReader& input) {
    FileSpec spec;
    // Record lengths run from 4 to 32 bytes.
    spec.record_length = static_cast<std::uint16_t>(4 + input.Byte() % 29);
    spec.page_size = 1024;
    const int key_count = 1 + input.Byte() % 3;
    // Drawn even when no segment turns out alternate; it only picks the table.
    const std::uint8_t table = input.Byte() % 2;
    for (int k = 0; k < key_count; ++k) {
        KeySpec key;
        const std::uint8_t shape = input.Byte();
        key.duplicates = (shape & 1) != 0;
        // Bit 0 of shape allows duplicates; the bits above choose one or two segments.
        const int segments = 1 + (shape >> 1) % 2;
        for (int s = 0; s < segments; ++s) {
            KeySegment seg;
            seg.offset = static_cast<std::uint16_t>(input.Byte() % spec.record_length);
            // A segment has at most 8 bytes and never passes the record's end: with length 5 and
            // offset 3, room is 2 and the segment is 1 or 2 bytes long.
            const int room = std::min(8, spec.record_length - seg.offset);
            seg.length = static_cast<std::uint16_t>(1 + input.Byte() % room);
            const std::uint8_t kind = input.Byte() % 3;
            seg.flags = kind == 1 ? kSegBinary : kind == 2 ? kSegAlternate : 0;
            if (seg.flags & kSegAlternate) spec.has_collating = true;
            key.segments.push_back(seg);
            // The key length is the sum of its segments.
            key.length = static_cast<std::uint16_t>(key.length + seg.length);
        }
        spec.keys.push_back(key);
    }
    if (spec.has_collating) {
        // Folding letters makes different bytes equal keys; reversing the
        // bytes' order makes the table's order differ from the bytes'.
        spec.collating_name = table == 0 ? "UPPER   " : "REVERSE ";
        // UPPER maps 'a' to 'z' down by 32 and leaves every other byte; REVERSE maps b to 255 - b.
        for (int b = 0; b < 256; ++b)
            spec.collating[b] = static_cast<std::uint8_t>(
                table == 0 ? (b >= 'a' && b <= 'z' ? b - 32 : b) : 255 - b);
    }
    return spec;
}

// Records drawn from a small alphabet now and then, so that keys collide.
std::string MakeRecord(fuzz::InputReader& input, const FileSpec& spec) {
    // Mask 0x61 keeps bits 0, 5 and 6, so each byte is one of eight values; under UPPER, 0x61 and
    // 0x41 then give equal keys.
    const std::uint8_t mask = input.Byte() % 2 == 0 ? 0x61 : 0xFF;
    std::string record;
    for (int i = 0; i < spec.record_length; ++i) record += static_cast<char>(input.Byte() & mask);
    return record;
}

void CheckListing(const Model& model) {
    for (std::size_t k = 0; k < model.spec.keys.size(); ++k) {
        const std::vector<Model::Entry> order = model.Order(k);
        const auto key_number = static_cast<std::int8_t>(k);
        for (int backward = 0; backward < 2; ++backward) {
            std::vector<std::string> listed;
            Reply reply = Call(backward ? kOpGetLast : kOpGetFirst, key_number);
            // The size bound stops an endless listing: one record too many leaves the status at
            // kRmOk, and the end-of-file check below fails.
            while (reply.status == kRmOk && listed.size() <= order.size()) {
                listed.push_back(reply.record);
                reply = Call(backward ? kOpGetPrevious : kOpGetNext, key_number);
            }
            FUZZ_CHECK(
                reply.status == kRmEndOfFile,
                "listing key " + std::to_string(k) + " ended with " + std::to_string(reply.status));
            std::vector<std::string> expected;
            for (const auto& entry : order) expected.push_back(model.records.at(entry.second));
            // Backward, equal keys are expected in reverse order of insertion.
            if (backward) std::reverse(expected.begin(), expected.end());
            FUZZ_CHECK(listed == expected,
                       "key " + std::to_string(k) + (backward ? " backward" : " forward") +
                           " lists " + std::to_string(listed.size()) + " records, expected " +
                           std::to_string(expected.size()));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputReader input(data, size);
    Model model;
    model.spec = MakeSpec(input);
    const std::string path = fuzz::ScratchPath() + "engine.dat";
    {
        // Create takes the layout in the data buffer, the path as key with its length, and
        // kCreateReplace in the key-number slot.
        std::string buffer = FileSpecBuffer(model.spec);
        std::uint32_t length = static_cast<std::uint32_t>(buffer.size());
        std::string key = path;
        key.resize(256, '\0');
        char scratch[kRmPositionBlockSize] = {};
        FUZZ_CHECK(RecordCall(kOpCreate, scratch, buffer.data(), length, key.data(),
                              static_cast<std::uint8_t>(path.size()), kCreateReplace) == kRmOk,
                   "Create");
    }
    auto open = [&] {
        // Open starts from a zeroed position block, so no position from the earlier opening is
        // carried over.
        std::memset(block, 0, sizeof block);
        FUZZ_CHECK(Call(kOpOpen, kOpenNormal, std::string(1, '\0'), path).status == kRmOk, "Open");
    };
    open();

    // At most 64 operations, or fewer if the input runs out first.
    for (int n = 0; n < 64 && !input.Empty(); ++n) {
        const std::uint8_t op = input.Byte();
        const std::size_t k = input.Byte() % model.spec.keys.size();
        const auto key_number = static_cast<std::int8_t>(k);
        // The high bit of op adds kLockBias to the gets; the model expects the same outcome with
        // or without the lock.
        const std::int16_t lock = (op & 0x80) ? kLockBias : 0;
        // op % 12: 0-1 insert, 2 update, 3 delete, 4-5 keyed get, 6 first or last, 7 next, 8
        // previous, 9 direct, 10 transactions, 11 close, unlock or stat.
        switch (op % 12) {
            case 0:
            case 1: {  // insert
                const std::string record = MakeRecord(input, model.spec);
                const Reply reply = Call(kOpInsert, key_number, record);
                // A clash must leave the model unchanged, including its current record.
                if (model.Clashes(record, 0)) {
                    FUZZ_CHECK(reply.status == kRmDuplicateKey,
                               "insert of a duplicate: " + std::to_string(reply.status));
                    break;
                }
                FUZZ_CHECK(reply.status == kRmOk, "insert: " + std::to_string(reply.status));
                // Read only after a successful insert, since a failed one has no position to
                // check.
                const std::uint32_t position = EnginePosition();
                FUZZ_CHECK(position > model.highest_committed &&
                               position > model.highest_in_transaction &&
                               model.records.count(position) == 0,
                           "a position used before: " + std::to_string(position));
                model.records[position] = record;
                (model.in_transaction ? model.highest_in_transaction : model.highest_committed) =
                    position;
                model.current = position;
                model.current_record = record;
                model.current_deleted = false;
                break;
            }
            case 2:
            case 3: {  // update or delete the current record
                const bool update = op % 12 == 2;
                const std::string record = update ? MakeRecord(input, model.spec) : "";
                const Reply reply = Call(update ? kOpUpdate : kOpDelete, key_number, record);
                // The current record can be missing from records while current_deleted is false,
                // once an abort has put back the records from before the transaction.
                const bool exists = model.current != 0 && !model.current_deleted &&
                                    model.records.count(model.current) != 0;
                // No current record is checked before a clash, so an update without one expects
                // kRmNoCurrentRecord even if its record would clash.
                if (!exists) {
                    FUZZ_CHECK(reply.status == kRmNoCurrentRecord,
                               "a write without a current record: " + std::to_string(reply.status));
                } else if (update && model.Clashes(record, model.current)) {
                    FUZZ_CHECK(reply.status == kRmDuplicateKey,
                               "update to a duplicate: " + std::to_string(reply.status));
                } else {
                    FUZZ_CHECK(reply.status == kRmOk,
                               (update ? "update: " : "delete: ") + std::to_string(reply.status));
                    if (update) {
                        model.records[model.current] = record;
                        model.current_record = record;
                    } else {
                        model.records.erase(model.current);
                        // current and current_record stay, so Next and Previous can still step
                        // from the deleted record.
                        model.current_deleted = true;
                    }
                }
                break;
            }
            case 4:
            case 5: {  // keyed get with a key of a record or of the input
                const Seek seek = static_cast<Seek>(input.Byte() % 5);
                std::string raw;
                // Half the time, when there are records, the key is taken from one of them, so
                // Equal seeks find something.
                if (!model.records.empty() && input.Byte() % 2 == 0) {
                    auto it = model.records.begin();
                    std::advance(it, input.Byte() % model.records.size());
                    raw = model.RawKey(k, it->second);
                } else {
                    raw = model.RawKey(k, MakeRecord(input, model.spec));
                }
                static const std::int16_t kOps[] = {kOpGetEqual, kOpGetGreater,
                                                    kOpGetGreaterOrEqual, kOpGetLess,
                                                    kOpGetLessOrEqual};
                const Reply reply =
                    Call(static_cast<std::int16_t>(kOps[static_cast<int>(seek)] + lock), key_number,
                         "", raw);
                ExpectGet(model, reply, k, Find(model, k, model.Image(k, raw), seek),
                          seek == Seek::kEqual ? kRmKeyNotFound : kRmEndOfFile, "keyed get");
                break;
            }
            case 6: {  // first or last
                const bool last = input.Byte() % 2 != 0;
                const std::vector<Model::Entry> order = model.Order(k);
                std::optional<std::uint32_t> expected;
                if (!order.empty()) expected = last ? order.back().second : order.front().second;
                ExpectGet(model,
                          Call(static_cast<std::int16_t>((last ? kOpGetLast : kOpGetFirst) + lock),
                               key_number),
                          k, expected, kRmEndOfFile, last ? "get last" : "get first");
                break;
            }
            case 7:
            case 8: {  // next or previous from the current record, along any key
                const bool previous = op % 12 == 8;
                const Reply reply =
                    Call(static_cast<std::int16_t>((previous ? kOpGetPrevious : kOpGetNext) + lock),
                         key_number);
                // current is 0 only before the first record is reached and after a close and
                // reopen; a delete leaves it set.
                if (model.current == 0) {
                    FUZZ_CHECK(reply.status == kRmNoCurrentRecord,
                               "next without a current record: " + std::to_string(reply.status));
                    break;
                }
                // The step goes to the first entry after (image, position) in the chosen key's
                // order, whichever key reached the record: from ("b", 1) in ("a", 2), ("b", 1),
                // ("b", 4), Next gives 4 and Previous gives 2.
                const Model::Entry from{model.Image(k, model.RawKey(k, model.current_record)),
                                        model.current};
                const std::vector<Model::Entry> order = model.Order(k);
                std::optional<std::uint32_t> expected;
                if (previous) {
                    for (auto it = order.rbegin(); it != order.rend() && !expected; ++it)
                        if (*it < from) expected = it->second;
                } else {
                    for (auto it = order.begin(); it != order.end() && !expected; ++it)
                        if (from < *it) expected = it->second;
                }
                ExpectGet(model, reply, k, expected, kRmEndOfFile,
                          previous ? "get previous" : "get next");
                break;
            }
            case 9: {  // direct, to a record's position or to any
                std::uint32_t position = input.Word();
                // Three times in four, when there are records, an existing position replaces the
                // 16-bit one from the input.
                if (!model.records.empty() && input.Byte() % 4 != 0) {
                    auto it = model.records.begin();
                    std::advance(it, input.Byte() % model.records.size());
                    position = it->first;
                }
                std::string bytes(4, '\0');
                std::memcpy(bytes.data(), &position, 4);
                // The position fills the first 4 bytes, and spaces fill the rest of the buffer.
                bytes.resize(kRmMaxRecordLength, ' ');
                const Reply reply =
                    Call(static_cast<std::int16_t>(kOpGetDirect + lock), key_number, bytes);
                std::optional<std::uint32_t> expected;
                // A position with no record, such as 0 or one deleted, must give
                // kRmInvalidPosition.
                if (model.records.count(position) != 0) expected = position;
                ExpectGet(model, reply, k, expected, kRmInvalidPosition, "get direct");
                break;
            }
            case 10: {  // transactions
                const std::uint8_t which = input.Byte() % 3;
                if (which == 0) {
                    const std::int16_t status = Call(kOpBeginTransaction, 0).status;
                    // A second Begin must be refused with kRmTransactionActive and leaves the
                    // model untouched.
                    FUZZ_CHECK(status == (model.in_transaction ? kRmTransactionActive : kRmOk),
                               "begin: " + std::to_string(status));
                    if (!model.in_transaction) {
                        model.in_transaction = true;
                        model.before_transaction = model.records;
                        model.highest_in_transaction = 0;
                    }
                } else {
                    const std::int16_t status =
                        Call(which == 1 ? kOpEndTransaction : kOpAbortTransaction, 0).status;
                    FUZZ_CHECK(status == (model.in_transaction ? kRmOk : kRmNoTransaction),
                               "end or abort: " + std::to_string(status));
                    // End keeps the transaction's records and folds in its highest position; Abort
                    // restores the copy taken at Begin.
                    if (model.in_transaction && which == 1)
                        model.highest_committed =
                            std::max(model.highest_committed, model.highest_in_transaction);
                    if (model.in_transaction && which == 2)
                        model.records = model.before_transaction;
                    model.in_transaction = false;
                    model.highest_in_transaction = 0;
                }
                break;
            }
            default: {  // close and open again, or unlock, or stat
                const std::uint8_t which = input.Byte() % 3;
                if (which == 0) {
                    FUZZ_CHECK(Call(kOpClose, 0).status == kRmOk, "close");
                    // Closing inside a transaction must undo it, as an abort would.
                    if (model.in_transaction) model.records = model.before_transaction;
                    model.in_transaction = false;
                    model.highest_in_transaction = 0;
                    // After reopening there is no current record, so Next, Previous, Update and
                    // Delete expect kRmNoCurrentRecord.
                    model.current = 0;
                    open();
                } else if (which == 1) {
                    FUZZ_CHECK(Call(kOpUnlock, 0).status == kRmOk, "unlock");
                } else {
                    const Reply reply = Call(kOpStat, 0);
                    std::uint32_t count = 0;
                    // Stat's record count is read from bytes 6 to 9 of the data, in the host's
                    // byte order.
                    std::memcpy(&count, reply.record.data() + 6, 4);
                    FUZZ_CHECK(reply.status == kRmOk && count == model.records.size(),
                               "stat: " + std::to_string(count) + " records");
                }
                break;
            }
        }
    }
    // Ended here so that the listings below see the transaction's records as kept.
    if (model.in_transaction) {
        FUZZ_CHECK(Call(kOpEndTransaction, 0).status == kRmOk, "end");
    }
    CheckListing(model);
    Call(kOpClose, 0);
    // The file again, as another run of a program would find it.
    open();
    CheckListing(model);
    Call(kOpClose, 0);
    return 0;
}
