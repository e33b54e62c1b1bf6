// The record manager's second public header, beside record_manager.h: a
// data file's layout, its file spec (record length, keys and their
// segments, collating table), read from a Create buffer, written back as the
// Stat answer, and the sort image of a key: bytes that compare as the key
// orders. Pure functions on buffers, no files (file_spec.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct KeySegment {
    std::uint16_t offset = 0;  // from the start of the record (0-based)
    std::uint16_t length = 0;
    std::uint16_t flags = 0;
};

struct KeySpec {
    std::vector<KeySegment> segments;
    std::uint16_t length = 0;  // sum of the segment lengths
    bool duplicates = false;
};

struct FileSpec {
    std::uint16_t record_length = 0;
    std::uint16_t page_size = 0;
    std::string owner;  // empty: none
    std::vector<KeySpec> keys;
    bool has_collating = false;
    std::string collating_name;  // 8 bytes
    std::array<std::uint8_t, 256> collating{};
};

// Reads a Create buffer of size bytes into spec. Status 0, or 24, 26, 27,
// 28, 29, 48 (record_manager.h) for the first fault found; spec is then
// unspecified.
std::int16_t ParseFileSpec(const char* buffer, std::uint32_t size, FileSpec& spec);

// The Create buffer for spec (owner included): ParseFileSpec reads it back.
std::string FileSpecBuffer(const FileSpec& spec);

// The Stat answer: the Create buffer with the record count and no owner.
std::string StatAnswer(const FileSpec& spec, std::uint32_t record_count);

// The key value of key (raw, as the record holds it) taken from a record of
// at least spec.record_length bytes.
std::string RecordKey(const KeySpec& key, const char* record);

// The sort image of a raw key value of key.length bytes: binary segments
// byte-reversed, alternate-collated segments mapped through the table.
std::string SortImage(const FileSpec& spec, const KeySpec& key, const std::string& raw_key);

// The sort image of a record's key value under key.
std::string RecordImage(const FileSpec& spec, const KeySpec& key, const char* record);

// The sort images of a record under every key of spec, in key order.
std::vector<std::string> RecordImages(const FileSpec& spec, const std::string& record);
