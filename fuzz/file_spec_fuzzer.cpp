// Property: any Create buffer either parses into a file spec within the
// engine's limits or is refused with one of the file-spec statuses; a
// parsed file spec written back as a Create buffer parses into the same
// file spec and the same buffer (round trip), and its Stat answer holds it
// too. The engine creates a file from exactly the buffers that parse, and
// Stat on that file answers the parsed file spec. A dictionary file of any bytes either creates a
// data file that the data layer opens with the dictionary's record and key lengths, or is refused
// with the data layer's box and a status; never a crash.
//
// Input: the bytes of a dictionary file (a 16-bit length, then the Create
// buffer), also used whole as a Create buffer of its own.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>

#include "app/session_config.h"
#include "console/virtual_console.h"
#include "data/data_files.h"
#include "fuzz_support.h"
#include "recman/file_spec.h"
#include "recman/record_manager.h"

namespace {

bool SameSpec(const FileSpec& a, const FileSpec& b) {
    if (a.record_length != b.record_length || a.page_size != b.page_size || a.owner != b.owner ||
        a.keys.size() != b.keys.size() || a.has_collating != b.has_collating)
        return false;
    if (a.has_collating && (a.collating_name != b.collating_name || a.collating != b.collating))
        return false;
    for (std::size_t k = 0; k < a.keys.size(); ++k) {
        const KeySpec &x = a.keys[k], &y = b.keys[k];
        if (x.length != y.length || x.duplicates != y.duplicates ||
            x.segments.size() != y.segments.size())
            return false;
        for (std::size_t s = 0; s < x.segments.size(); ++s) {
            // The continuation and duplicates flags are the key's, not the
            // segment's: the buffer writes them from the key.
            const std::uint16_t own = ~(kSegContinued | kSegDuplicates);
            if (x.segments[s].offset != y.segments[s].offset ||
                x.segments[s].length != y.segments[s].length ||
                (x.segments[s].flags & own) != (y.segments[s].flags & own))
                return false;
        }
    }
    return true;
}

void CheckLimits(const FileSpec& spec) {
    FUZZ_CHECK(spec.record_length >= 1 && spec.record_length <= kRmMaxRecordLength,
               "record length");
    FUZZ_CHECK(spec.keys.size() >= 1 && spec.keys.size() <= 24, "key count");
    for (const KeySpec& key : spec.keys) {
        std::uint32_t total = 0;
        for (const KeySegment& seg : key.segments) {
            FUZZ_CHECK(seg.length > 0 && seg.offset + seg.length <= spec.record_length,
                       "a segment outside the record");
            total += seg.length;
        }
        FUZZ_CHECK(total == key.length && total <= kRmMaxKeyLength, "key length");
    }
}

struct Block {
    char bytes[kRmPositionBlockSize] = {};
};

std::int16_t Call(std::int16_t op, Block& block, std::string& data, const std::string& path,
                  std::int8_t key_number) {
    std::uint32_t length = static_cast<std::uint32_t>(data.size());
    std::string key = path;
    key.resize(256, '\0');
    return RecordCall(op, block.bytes, data.data(), length, key.data(),
                      static_cast<std::uint8_t>(path.size()), key_number);
}

// The engine on the buffer itself: Create succeeds exactly when the buffer
// parses, and Stat then answers the parsed file spec.
void CheckEngine(const std::string& buffer, std::int16_t parsed, const FileSpec& spec) {
    const std::string path = fuzz::ScratchPath() + "engine.dat";
    Block block;
    std::string data = buffer;
    const std::int16_t created = Call(kOpCreate, block, data, path, kCreateReplace);
    FUZZ_CHECK(created == parsed,
               "Create gave " + std::to_string(created) + ", the parse " + std::to_string(parsed));
    if (created != kRmOk) return;
    std::string owner = spec.owner + '\0';
    FUZZ_CHECK(Call(kOpOpen, block, owner, path, kOpenNormal) == kRmOk, "open after create");
    std::string answer(kRmMaxRecordLength, '\0');
    std::uint32_t length = static_cast<std::uint32_t>(answer.size());
    char key[256] = {};
    FUZZ_CHECK(RecordCall(kOpStat, block.bytes, answer.data(), length, key, 255, 0) == kRmOk,
               "Stat");
    FUZZ_CHECK(answer.substr(0, length) == StatAnswer(spec, 0), "the Stat answer");
    std::string none;
    Call(kOpClose, block, none, path, 0);
}

std::int16_t refused_with = 0;

void KeyForTheBox() {
    QueueKeys({27});
}

void RefusalReturns(const Text& message) {
    FUZZ_CHECK(!message.empty(), "a refusal without a message");
    refused_with = 1;
}

// The data layer on the dictionary: OpenDataFile creates the missing data
// file from it.
void CheckDictionary(const std::string& dictionary) {
    RootDir = fuzz::ScratchPath();
    TempDir = RootDir;
    LanguageCode = "CAT";
    fuzz::WriteFile(RootDir + "ddf/Fuzz.xdf", dictionary);
    std::filesystem::create_directories(RootDir + "DADES");
    // What the data layer hands to Create: the length's bytes of the
    // dictionary over a blank data buffer.
    std::size_t size = dictionary.size() >= 2
                           ? static_cast<unsigned char>(dictionary[0]) |
                                 static_cast<std::size_t>(static_cast<unsigned char>(dictionary[1]))
                                     << 8
                           : 0;
    size = std::min<std::size_t>(
        {size, dictionary.size() >= 2 ? dictionary.size() - 2 : 0, kRmMaxRecordLength});
    std::string buffer(kRmMaxRecordLength, ' ');
    if (size > 0) buffer.replace(0, size, dictionary, 2, size);
    FileSpec spec;
    const std::int16_t parsed = ParseFileSpec(buffer.data(), kRmMaxRecordLength, spec);

    StartVirtualConsole();
    SetIdleHook([](IdleReason why, std::int32_t) {
        if (why == IdleReason::kNoInput) KeyForTheBox();
    });
    SetDataEndHook(RefusalReturns);
    refused_with = 0;
    static char record[64];
    std::int16_t status = -1;
    OpenDataFile(700, RootDir + "DADES\\Fuzz", record, status);
    SetIdleHook(nullptr);
    SetDataEndHook(nullptr);
    FlushInput();

    FUZZ_CHECK((status == 0) == (refused_with == 0), "a status without a box, or the reverse");
    if (parsed != kRmOk) FUZZ_CHECK(status != 0, "a dictionary that does not parse opened");
    if (parsed == kRmOk && (spec.owner.empty() || spec.owner == DataOwnerName()))
        FUZZ_CHECK(status == 0, "a good dictionary refused: " + std::to_string(status));
    if (status == 0) {
        for (std::size_t k = 0; k < spec.keys.size(); ++k) {
            std::int16_t key_length = 0;
            std::int32_t record_length = 0;
            GetKeyInfo(700, static_cast<std::int16_t>(k), key_length, record_length);
            FUZZ_CHECK(key_length == spec.keys[k].length && record_length == spec.record_length,
                       "key information of key " + std::to_string(k));
        }
    }
    std::int16_t closed = 0;
    CloseDataFiles(closed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kRmMaxRecordLength + 2) return 0;  // more than any buffer holds
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    FileSpec spec;
    const std::int16_t parsed = ParseFileSpec(bytes.data(), static_cast<std::uint32_t>(size), spec);
    const std::int16_t known[] = {kRmOk,
                                  kRmInvalidPageSize,
                                  kRmInvalidKeyCount,
                                  kRmInvalidKeyPosition,
                                  kRmInvalidRecordLength,
                                  kRmInvalidKeyLength,
                                  kRmInvalidCollating};
    FUZZ_CHECK(std::find(std::begin(known), std::end(known), parsed) != std::end(known),
               "status " + std::to_string(parsed));
    if (parsed == kRmOk) {
        CheckLimits(spec);
        const std::string written = FileSpecBuffer(spec);
        FileSpec again;
        FUZZ_CHECK(ParseFileSpec(written.data(), static_cast<std::uint32_t>(written.size()),
                                 again) == kRmOk &&
                       SameSpec(spec, again),
                   "a written Create buffer does not read back");
        FUZZ_CHECK(FileSpecBuffer(again) == written, "writing is not stable");
        const std::string stat = StatAnswer(spec, 0x12345678);
        FUZZ_CHECK(
            ParseFileSpec(stat.data(), static_cast<std::uint32_t>(stat.size()), again) == kRmOk,
            "a Stat answer does not parse");
        FUZZ_CHECK(again.owner.empty() && (again.owner = spec.owner, SameSpec(spec, again)) &&
                       static_cast<unsigned char>(stat[6]) == 0x78 &&
                       static_cast<unsigned char>(stat[9]) == 0x12,
                   "the Stat answer");
    }
    CheckEngine(bytes, parsed, spec);
    CheckDictionary(bytes);
    fuzz::EmptyScratch();
    return 0;
}
