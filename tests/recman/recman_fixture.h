// A scratch directory and thin wrappers over RecordCall for the engine tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "recman/file_spec.h"
#include "recman/record_manager.h"
#include "support/scratch_dir.h"

namespace recman_test {

struct Block {
    char bytes[128] = {};
};

// A segment: 0-based offset, length, flags (duplicates on the first segment
// of a key; the continuation flag is added by the helper).
struct Seg {
    std::uint16_t offset, length, flags;
};

inline FileSpec MakeSpec(std::uint16_t record_length, std::vector<std::vector<Seg>> keys,
                         bool collating = false) {
    FileSpec spec;
    spec.record_length = record_length;
    spec.page_size = 1024;
    for (const auto& segs : keys) {
        KeySpec key;
        key.duplicates = !segs.empty() && (segs[0].flags & kSegDuplicates);
        for (const Seg& s : segs) {
            key.segments.push_back({s.offset, s.length, s.flags});
            key.length = static_cast<std::uint16_t>(key.length + s.length);
        }
        spec.keys.push_back(key);
    }
    if (collating) {
        spec.has_collating = true;
        spec.collating_name = "UPPER   ";
        for (int b = 0; b < 256; ++b) {
            spec.collating[b] = static_cast<std::uint8_t>(b >= 'a' && b <= 'z' ? b - 32 : b);
        }
    }
    return spec;
}

inline std::int16_t Create(const std::string& path, const std::string& buffer,
                           std::int8_t mode = kCreateKeepExisting) {
    Block block;
    std::string data = buffer;
    data.resize(1536, ' ');
    std::uint32_t length = static_cast<std::uint32_t>(buffer.size());
    std::string key = path + '\0';
    return RecordCall(kOpCreate, block.bytes, data.data(), length, key.data(),
                      static_cast<std::uint8_t>(path.size()), mode);
}

inline std::int16_t Open(Block& block, const std::string& path, std::int8_t mode = kOpenNormal,
                         const std::string& owner = "") {
    std::string data = owner + '\0';
    std::uint32_t length = static_cast<std::uint32_t>(data.size());
    std::string key = path + '\0';
    return RecordCall(kOpOpen, block.bytes, data.data(), length, key.data(),
                      static_cast<std::uint8_t>(path.size()), mode);
}

// One call with a 1536-byte data buffer and a 256-byte key buffer.
struct Result {
    std::int16_t status;
    std::string record;  // the data returned (data_length bytes)
    std::string key;     // the whole key buffer
};

inline Result Call(Block& block, std::int16_t op, std::int8_t key_number,
                   const std::string& key_in = "", const std::string& data_in = "",
                   std::uint8_t key_length = 255) {
    std::string data = data_in;
    std::uint32_t length = data_in.empty() ? 1536 : static_cast<std::uint32_t>(data_in.size());
    data.resize(1536, '\0');
    std::string key = key_in;
    key.resize(256, '\0');
    Result r;
    r.status = RecordCall(op, block.bytes, data.data(), length, key.data(), key_length, key_number);
    r.record = data.substr(0, length);
    r.key = key;
    return r;
}

// A full data buffer holding a position, as Get Direct takes it.
inline std::string PositionBytes(std::uint32_t position) {
    std::string bytes(1536, ' ');
    std::memcpy(bytes.data(), &position, 4);
    return bytes;
}

inline std::uint32_t CurrentPosition(Block& block) {
    Result r = Call(block, kOpGetPosition, 0);
    if (r.status != 0) return 0;
    std::uint32_t position = 0;
    std::memcpy(&position, r.record.data(), 4);
    return position;
}

inline void Reset() {
    Block scratch;
    std::uint32_t length = 0;
    RecordCall(kOpReset, scratch.bytes, nullptr, length, nullptr, 0, 0);
}

// A test of the engine on files in a scratch directory; the engine lets go
// of every file at the end.
class EngineTest : public ::testing::Test {
  protected:
    void TearDown() override { Reset(); }
    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

    test_support::ScratchDir scratch_{"recman-"};
    const std::filesystem::path dir_ = scratch_.path();
};

}  // namespace recman_test
