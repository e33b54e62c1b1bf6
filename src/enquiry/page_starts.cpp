/*
 * Keeps, for each page of a list, whether its start is recorded, its first key and the count of
 * equal keys before it. Pages 1 to 22 keep their key in the form tables' PageStartKeys. Later
 * pages keep a 9-byte key in a vector indexed by page - 1, which grows as pages are recorded.
 */
#include "enquiry/page_starts.h"

#include <cstddef>
#include <vector>

#include "data/form_tables.h"

namespace {

constexpr std::int16_t kTablePages = 22;  // entries of PageStartKeys
constexpr std::size_t kKeyLength = 9;

struct PageStart {
    bool recorded = false;
    Text key;  // pages beyond the table only
    std::int32_t same_key_before = 0;
};

// Index page - 1.
std::vector<PageStart> page_starts;

}  // namespace

void ResetPageStarts(const Text& first_key) {
    page_starts.assign(1, PageStart{});
    // Blanks entries 2 to 22, so keys from an earlier list cannot be read back.
    for (std::int16_t entry = 2; entry <= kTablePages; ++entry) StorePageStartKey(entry, Text());
    RecordPageStart(1, first_key, 0);
}

void RecordPageStart(std::int16_t page, const Text& key_image, std::int32_t same_key_before) {
    if (page < 1) return;
    const std::size_t index = static_cast<std::size_t>(page - 1);
    // Recording page 30 first makes 30 entries, and pages 1 to 29 stay unrecorded until they are
    // set.
    if (page_starts.size() <= index) page_starts.resize(index + 1);
    PageStart& start = page_starts[index];
    start.recorded = true;
    start.same_key_before = same_key_before;
    if (page <= kTablePages) {
        StorePageStartKey(page, key_image);
    } else {
        // Only pages beyond the table are cut or blank-padded here. Table pages pass the image to
        // StorePageStartKey as given.
        start.key = key_image.substr(0, kKeyLength);
        start.key.resize(kKeyLength, ' ');
    }
}

bool PageStartRecorded(std::int16_t page) {
    return page >= 1 && static_cast<std::size_t>(page) <= page_starts.size() &&
           page_starts[static_cast<std::size_t>(page - 1)].recorded;
}

Text PageStartKey(std::int16_t page) {
    if (!PageStartRecorded(page)) return Text();
    if (page <= kTablePages) return PageStartKeys(page);
    return page_starts[static_cast<std::size_t>(page - 1)].key;
}

std::int32_t PageStartSameKeyBefore(std::int16_t page) {
    if (!PageStartRecorded(page)) return 0;
    return page_starts[static_cast<std::size_t>(page - 1)].same_key_before;
}
