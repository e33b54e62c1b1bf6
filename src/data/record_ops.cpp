/*
 * Reads records of files held in the shared open-file table. ReadByKey sets the slot's current key
 * number and value, then reads through CallWithLockRetry. StepRecords moves along that key: every
 * step but the last goes straight to the record manager, and the last goes through
 * CallWithLockRetry. ReadAtPosition reports the current physical position or reads the record at a
 * given one. KeyImage walks the segment blocks of a Stat answer to turn a key value into bytes
 * whose order is the key's order. A data buffer too short for the record counts as success
 * throughout.
 */
#include "data/record_ops.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "data/data_files.h"
#include "data/open_file_table.h"
#include "recman/record_manager.h"

namespace {

// A short data buffer still delivers the record's first bytes: a success.
std::int16_t ShortBufferIsSuccess(std::int16_t status) {
    return status == kRmDataBufferTooShort ? std::int16_t{0} : status;
}

// The key of the record reached becomes the current key value. It keeps the
// length of the current key, zero bytes included: a binary key may hold them.
void TakeReturnedKey(FileSlot& slot, const char* key) {
    // The copy is capped at kMaxKeyLength, so no more than the key buffer holds is read from key.
    slot.key_value.assign(key, std::min<std::size_t>(slot.key_value.size(), kMaxKeyLength));
}

std::int8_t KeyNumberOf(const FileSlot& slot) {
    return static_cast<std::int8_t>(slot.key_number);
}

// The segment blocks of a Stat answer: where each key's blocks start, and
// how many blocks there are in all.
struct SegmentWalk {
    std::uint32_t key_start = 0;  // offset of the wanted key's first block
    std::uint32_t blocks = 0;     // blocks of every key
    bool found = false;
};

// Segment blocks start after the file block, and each key's blocks are chained while kSegContinued
// is set. For example, if key 0 has two segments and key 1 has one, blocks ends at 3 and key 1
// starts two segment blocks after the file block. A block that would run past the 1536-byte buffer
// ends the walk with found false, as does a key number that never matches.
SegmentWalk WalkSegments(const StatReply& answer, std::int16_t key_number) {
    SegmentWalk walk;
    // A failed Stat leaves zeros here, so the key count is 0 and found stays false.
    const std::uint16_t key_count = answer.At16(4);
    std::uint32_t at = kRmFileBlockSize;
    for (std::uint16_t key = 0; key < key_count; ++key) {
        if (key == key_number) {
            walk.key_start = at;
            walk.found = true;
        }
        for (;;) {
            if (at + kRmSegmentBlockSize > kDataBufferSize) {
                walk.found = false;
                return walk;
            }
            const std::uint16_t flags = answer.At16(at + 4);
            at += kRmSegmentBlockSize;
            ++walk.blocks;
            if ((flags & kSegContinued) == 0) break;
        }
    }
    return walk;
}

}  // namespace

void ReadByKey(std::int16_t file_id, std::int16_t key_number, const Text& key_value,
               std::int16_t direction, std::int16_t& status) {
    const std::int16_t slot_number = FindFileSlot(file_id);
    if (slot_number <= 0) {
        status = kStatusNotOpen;
        return;
    }
    std::int16_t key_length = 0;
    std::int32_t record_length = 0;
    // A key length of 0 means no such key. The slot's current key and value are then left as they
    // were.
    GetKeyInfo(file_id, key_number, key_length, record_length);
    if (key_length == 0) {
        status = kStatusNoSuchKey;
        return;
    }
    FileSlot& slot = SlotAt(slot_number);
    slot.key_number = key_number;
    slot.key_value = key_value;
    // The value is cut or zero-padded to the key's length. For example, a 2-byte value for a
    // 9-byte key gains 7 zero bytes.
    slot.key_value.resize(static_cast<std::size_t>(key_length), '\0');

    // Only the sign of direction matters, and 0 keeps get-equal.
    std::int16_t operation = kOpGetEqual;
    if (direction > 0) operation = kOpGetGreaterOrEqual;
    if (direction < 0) operation = kOpGetLessOrEqual;
    status = 0;
    CallWithLockRetry(slot_number, operation, status);
    status = ShortBufferIsSuccess(status);
}

void StepRecords(std::int16_t file_id, std::int16_t count, std::int16_t& status) {
    const std::int16_t slot_number = FindFileSlot(file_id);
    if (slot_number <= 0) {
        status = kStatusNotOpen;
        return;
    }
    FileSlot& slot = SlotAt(slot_number);
    // A count of 0 still picks get-next, but no call is made and status stays 0.
    std::int16_t operation = count < 0 ? kOpGetPrevious : kOpGetNext;
    status = 0;
    // All steps but the last go straight to the record manager, without
    // locks and without touching the record variable.
    int remaining = std::abs(static_cast<int>(count));
    // The key buffer starts zeroed, so the first step passes length 0. Each successful step then
    // stores the returned key as the slot's current value.
    char key[kKeyBufferSize] = {};
    // For example, a count of -3 makes two direct get-previous calls and then one through
    // CallWithLockRetry. A failing step stops the loop, and the final step is skipped.
    while (remaining > 1 && status == 0) {
        char data[kDataBufferSize];
        std::uint32_t data_length = kDataBufferSize;
        const auto key_length = static_cast<std::uint8_t>(::strnlen(key, kMaxKeyLength));
        status = ShortBufferIsSuccess(DataRecordCall(
            operation, slot.position_block, data, data_length, key, key_length, KeyNumberOf(slot)));
        if (status == 0) TakeReturnedKey(slot, key);
        --remaining;
    }
    if (count == 0 || status != 0) return;
    CallWithLockRetry(slot_number, operation, status);
    status = ShortBufferIsSuccess(status);
}

std::int32_t ReadAtPosition(std::int16_t file_id, std::int32_t position) {
    const std::int16_t slot_number = FindFileSlot(file_id);
    if (slot_number <= 0) return 0;
    FileSlot& slot = SlotAt(slot_number);
    char data[kDataBufferSize];
    std::uint32_t data_length = kDataBufferSize;
    char key[kKeyBufferSize] = {};
    // The current position comes back in the first 4 data bytes, little-endian. Any failed call
    // gives 0.
    if (position == 0) {
        std::memset(data, 0, sizeof data);
        if (DataRecordCall(kOpGetPosition, slot.position_block, data, data_length, key, 0, 0) !=
            0) {
            return 0;
        }
        std::uint32_t current = 0;
        // For example, bytes 10 27 00 00 give 0x2710, which is 10000.
        for (int i = 3; i >= 0; --i) current = (current << 8) | static_cast<unsigned char>(data[i]);
        return static_cast<std::int32_t>(current);
    }
    // The position is placed in the first 4 bytes, little-endian, and the rest are blanks. The
    // direct get uses the slot's current key number, so the returned key becomes that key's
    // current value.
    std::memset(data, ' ', sizeof data);
    const auto bytes = static_cast<std::uint32_t>(position);
    for (int i = 0; i < 4; ++i) data[i] = static_cast<char>((bytes >> (8 * i)) & 0xFF);
    const std::int16_t status = DataRecordCall(kOpGetDirect, slot.position_block, data, data_length,
                                               key, 0, KeyNumberOf(slot));
    if (status == 0 || status == kRmDataBufferTooShort) {
        TakeReturnedKey(slot, key);
        // The copy is no longer than what the call returned, the record length or the caller's
        // variable.
        const std::uint32_t copied = std::min(RecordBytes(slot), data_length);
        if (copied > 0) std::memcpy(slot.record.data(), data, copied);
    }
    // A short buffer reports 0. Any other failure returns its status and leaves the record
    // variable untouched.
    return ShortBufferIsSuccess(status);
}

Text KeyImage(const Text& key_value, std::int16_t file_id) {
    const std::int16_t slot_number = FindFileSlot(file_id);
    if (slot_number <= 0) return key_value;
    FileSlot& slot = SlotAt(slot_number);
    StatReply answer;
    ReadStat(slot, answer);
    const SegmentWalk walk = WalkSegments(answer, slot.key_number);
    // If the Stat answer has no such key, or is cut short, the value is returned unchanged.
    if (!walk.found) return key_value;
    // The collating table follows the last segment block, its signature
    // byte and its 8-byte name.
    const std::uint32_t table = kRmFileBlockSize + kRmSegmentBlockSize * walk.blocks + 9;
    // An answer too short for the whole 256-byte table leaves alternate-collation segments as they
    // are.
    const bool has_table = table + 256 <= kDataBufferSize;

    Text image = key_value;
    std::size_t p = 0;
    for (std::uint32_t at = walk.key_start;; at += kRmSegmentBlockSize) {
        // Each block holds the segment length at offset 2 and the flags at offset 4. p walks
        // through the value in segment order.
        const std::size_t length = answer.At16(at + 2);
        const std::uint16_t flags = answer.At16(at + 4);
        if (flags & kSegBinary) {
            // Binary segments hold little-endian numbers: reversed, they
            // compare byte by byte as numbers do.
            if (image.size() < p + length) image.resize(p + length, '\0');
            std::reverse(image.begin() + static_cast<std::ptrdiff_t>(p),
                         image.begin() + static_cast<std::ptrdiff_t>(p + length));
        } else if ((flags & kSegAlternate) && has_table) {
            // Each byte is replaced by its entry in the collating table. Bytes past the value's
            // end are left alone.
            for (std::size_t i = p; i < p + length && i < image.size(); ++i) {
                image[i] =
                    static_cast<char>(answer.bytes[table + static_cast<unsigned char>(image[i])]);
            }
        }
        p += length;
        if ((flags & kSegContinued) == 0) break;
    }
    return image;
}

Text CurrentKeyImage(std::int16_t file_id) {
    const std::int16_t slot_number = FindFileSlot(file_id);
    if (slot_number <= 0) return Text();
    // This is the value that ReadByKey or the last successful step stored for the slot.
    return KeyImage(SlotAt(slot_number).key_value, file_id);
}
