/*
 * Converts between a Create buffer and a FileSpec, and builds key values and their sort images
 * from records. ParseFileSpec reads the fixed file block, then segment blocks chained into keys by
 * the continued flag, then a collating block when a non-binary segment asks for alternate
 * collation. FileSpecBuffer writes the same layout back and StatAnswer patches a record count over
 * it. RecordKey joins a key's segments from a record, and SortImage turns that raw value into
 * bytes to compare.
 */
#include "recman/file_spec.h"

#include <algorithm>

#include "recman/record_manager.h"

namespace {

std::uint16_t Get16(const char* p) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) |
                                      (static_cast<unsigned char>(p[1]) << 8));
}

void Put16(std::string& out, std::size_t at, std::uint32_t value) {
    out[at] = static_cast<char>(value & 0xFF);
    out[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

std::string TrimOwner(std::string name) {
    while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
    return name;
}

std::size_t SegmentCount(const FileSpec& spec) {
    std::size_t n = 0;
    for (const KeySpec& key : spec.keys) n += key.segments.size();
    return n;
}

}  // namespace

std::int16_t ParseFileSpec(const char* buffer, std::uint32_t size, FileSpec& spec) {
    spec = FileSpec{};
    if (size < kRmFileBlockSize) return kRmInvalidRecordLength;
    spec.record_length = Get16(buffer);
    spec.page_size = Get16(buffer + 2);
    const std::uint16_t key_count = Get16(buffer + 4);
    // The owner is bytes 12 to 15, cut at the first NUL and stripped of trailing blanks, so an
    // all-blank owner becomes empty.
    spec.owner = TrimOwner(std::string(buffer + 12, 4).c_str());
    if (spec.record_length == 0 || spec.record_length > kRmMaxRecordLength) {
        return kRmInvalidRecordLength;
    }
    if (spec.page_size < 512 || spec.page_size > 4096 || spec.page_size % 512 != 0) {
        return kRmInvalidPageSize;
    }
    if (key_count < 1 || key_count > 24) return kRmInvalidKeyCount;
    std::uint32_t at = kRmFileBlockSize;
    bool wants_collating = false;
    for (std::uint16_t k = 0; k < key_count; ++k) {
        KeySpec key;
        std::uint32_t total = 0;
        for (;;) {
            // Running past the buffer and a 65th segment in one key are both reported as a bad key
            // count.
            if (at + kRmSegmentBlockSize > size || key.segments.size() >= 64) {
                return kRmInvalidKeyCount;
            }
            KeySegment seg;
            const std::uint16_t position = Get16(buffer + at);
            seg.length = Get16(buffer + at + 2);
            seg.flags = Get16(buffer + at + 4);
            at += kRmSegmentBlockSize;
            if (seg.length == 0) return kRmInvalidKeyLength;
            // Positions are 1-based: with a 10-byte record, position 1 length 10 ends at byte 10
            // and passes, while position 2 length 10 would end at 11 and fails.
            if (position == 0 || position - 1u + seg.length > spec.record_length) {
                return kRmInvalidKeyPosition;
            }
            seg.offset = static_cast<std::uint16_t>(position - 1);
            total += seg.length;
            if (total > kRmMaxKeyLength) return kRmInvalidKeyLength;
            // Only the first segment's duplicates flag decides for the whole key.
            if (key.segments.empty()) key.duplicates = (seg.flags & kSegDuplicates) != 0;
            // A collating block is needed as soon as any key has an alternate segment that is not
            // binary.
            if ((seg.flags & kSegAlternate) && !(seg.flags & kSegBinary)) wants_collating = true;
            key.segments.push_back(seg);
            if (!(seg.flags & kSegContinued)) break;
        }
        key.length = static_cast<std::uint16_t>(total);
        spec.keys.push_back(key);
    }
    if (wants_collating) {
        // The collating block follows the last segment block: a signature byte, an 8-byte name and
        // the 256-byte table.
        if (at + kRmCollatingSize > size ||
            static_cast<unsigned char>(buffer[at]) != kRmCollatingSignature) {
            return kRmInvalidCollating;
        }
        spec.has_collating = true;
        spec.collating_name.assign(buffer + at + 1, 8);
        for (int b = 0; b < 256; ++b) {
            spec.collating[b] = static_cast<std::uint8_t>(buffer[at + 9 + b]);
        }
    }
    return kRmOk;
}

std::string FileSpecBuffer(const FileSpec& spec) {
    const std::size_t blocks = SegmentCount(spec);
    // Sized exactly for the blocks and zero-filled, so header bytes not written here, such as 6 to
    // 11, stay zero.
    std::string out(kRmFileBlockSize + blocks * kRmSegmentBlockSize +
                        (spec.has_collating ? kRmCollatingSize : 0),
                    '\0');
    Put16(out, 0, spec.record_length);
    Put16(out, 2, spec.page_size);
    Put16(out, 4, static_cast<std::uint32_t>(spec.keys.size()));
    for (std::size_t i = 0; i < spec.owner.size() && i < 4; ++i) out[12 + i] = spec.owner[i];
    std::size_t at = kRmFileBlockSize;
    for (const KeySpec& key : spec.keys) {
        for (std::size_t s = 0; s < key.segments.size(); ++s) {
            const KeySegment& seg = key.segments[s];
            // Continued is set on every segment but a key's last, and duplicates on all of its
            // segments, whatever the stored flags say, so the chain read back matches keys.
            std::uint16_t flags = seg.flags & ~(kSegContinued | kSegDuplicates);
            if (s + 1 < key.segments.size()) flags |= kSegContinued;
            if (key.duplicates) flags |= kSegDuplicates;
            // Offsets go back to 1-based positions.
            Put16(out, at, seg.offset + 1u);
            Put16(out, at + 2, seg.length);
            Put16(out, at + 4, flags);
            at += kRmSegmentBlockSize;
        }
    }
    if (spec.has_collating) {
        out[at] = static_cast<char>(kRmCollatingSignature);
        for (std::size_t i = 0; i < 8 && i < spec.collating_name.size(); ++i) {
            out[at + 1 + i] = spec.collating_name[i];
        }
        for (int b = 0; b < 256; ++b) out[at + 9 + b] = static_cast<char>(spec.collating[b]);
    }
    return out;
}

std::string StatAnswer(const FileSpec& spec, std::uint32_t record_count) {
    std::string out = FileSpecBuffer(spec);
    // The 32-bit count is split into two 16-bit words: 70000 (0x11170) stores 0x1170 at byte 6 and
    // 1 at byte 8.
    Put16(out, 6, record_count & 0xFFFF);
    Put16(out, 8, record_count >> 16);
    // Clears the owner bytes 12 to 15 that FileSpecBuffer wrote.
    std::fill(out.begin() + 12, out.begin() + 16, '\0');
    return out;
}

std::string RecordKey(const KeySpec& key, const char* record) {
    std::string raw;
    raw.reserve(key.length);
    for (const KeySegment& seg : key.segments) raw.append(record + seg.offset, seg.length);
    return raw;
}

std::string SortImage(const FileSpec& spec, const KeySpec& key, const std::string& raw_key) {
    std::string image = raw_key;
    // A raw value shorter than key.length is padded with NUL bytes, and a longer one is cut.
    image.resize(key.length, '\0');
    std::size_t at = 0;
    for (const KeySegment& seg : key.segments) {
        if (seg.flags & kSegBinary) {
            // Reversed so that the most significant byte of a little-endian value comes first:
            // stored 02 01 (0x0102) becomes 01 02.
            std::reverse(image.begin() + at, image.begin() + at + seg.length);
        } else if ((seg.flags & kSegAlternate) && spec.has_collating) {
            for (std::size_t i = at; i < at + seg.length; ++i) {
                image[i] = static_cast<char>(spec.collating[static_cast<unsigned char>(image[i])]);
            }
        }
        at += seg.length;
    }
    return image;
}

std::string RecordImage(const FileSpec& spec, const KeySpec& key, const char* record) {
    return SortImage(spec, key, RecordKey(key, record));
}

std::vector<std::string> RecordImages(const FileSpec& spec, const std::string& record) {
    std::vector<std::string> images;
    for (const KeySpec& k : spec.keys) images.push_back(RecordImage(spec, k, record.data()));
    return images;
}
