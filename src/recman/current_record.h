// What both storages of the record engine (the files and the server) do
// alike with a position block's current record: hand it to the caller, and
// answer Get Position and Stat. File is the open of either storage; both
// keep spec, key_number, position, deleted, record and image.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "recman/file_spec.h"
#include "recman/record_manager.h"

// The 4-byte little-endian numbers of position blocks and Get Position.
inline std::uint32_t LittleEndian32(const char* p) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

inline void PutLittleEndian32(char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Writes the record reached (blank-padded to the record length) into the
// caller's buffers, its key of key_number into key, and makes it current.
// 22 when data_length is shorter than a record (what fits is written).
template <typename File>
std::int16_t DeliverRecord(File& file, std::int8_t key_number, std::int64_t position,
                           std::string record, std::string image, char* data,
                           std::uint32_t& data_length, char* key) {
    record.resize(file.spec.record_length, ' ');
    const std::string raw_key = RecordKey(file.spec.keys[key_number], record.data());
    const std::uint32_t n = std::min<std::uint32_t>(data_length, file.spec.record_length);
    if (data != nullptr) std::memcpy(data, record.data(), n);
    const bool short_buffer = data_length < file.spec.record_length;
    data_length = n;
    if (key != nullptr) std::memcpy(key, raw_key.data(), raw_key.size());
    file.key_number = key_number;
    file.position = position;
    file.deleted = false;
    file.record = std::move(record);
    file.image = std::move(image);
    return short_buffer ? kRmDataBufferTooShort : kRmOk;
}

// Get Position: the current record's position in the first 4 bytes of data.
template <typename File>
std::int16_t AnswerPosition(const File& file, char* data, std::uint32_t& data_length) {
    if (file.position == 0 || file.deleted) return kRmNoCurrentRecord;
    if (data == nullptr || data_length < 4) return kRmDataBufferTooShort;
    PutLittleEndian32(data, static_cast<std::uint32_t>(file.position));
    data_length = 4;
    return kRmOk;
}

// Stat: the file's spec with count records into data, its path (cut to
// key_length - 1 bytes, zero-terminated) into key.
inline std::int16_t AnswerStat(const FileSpec& spec, const std::string& path, std::int64_t count,
                               char* data, std::uint32_t& data_length, char* key,
                               std::uint8_t key_length) {
    const std::string answer = StatAnswer(spec, static_cast<std::uint32_t>(count));
    if (data == nullptr || data_length < answer.size()) return kRmDataBufferTooShort;
    std::memcpy(data, answer.data(), answer.size());
    data_length = static_cast<std::uint32_t>(answer.size());
    if (key != nullptr && key_length > 0) {
        const std::size_t n = std::min<std::size_t>(path.size(), key_length - 1u);
        std::memcpy(key, path.data(), n);
        key[n] = '\0';
    }
    return kRmOk;
}
