#include "data/browse_list.h"

#include <algorithm>

#include "app/host_files.h"
#include "app/safe_files.h"
#include "console/console.h"
#include "data/browse.h"
#include "data/read_failure.h"
#include "data/record_ops.h"

namespace {

constexpr std::int32_t kMaxLineLength = 32767;  // what the 16-bit length holds

void Put32(char* at, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
}

std::int32_t Get32(const char* at) {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<std::uint32_t>(static_cast<unsigned char>(at[i])) << (8 * i);
    return static_cast<std::int32_t>(bits);
}

std::int16_t Get16(const char* at) {
    const unsigned low = static_cast<unsigned char>(at[0]);
    const unsigned high = static_cast<unsigned char>(at[1]);
    return static_cast<std::int16_t>(low | (high << 8));
}

bool ReadAt(const BrowseList& list, std::int32_t position, char* bytes, std::int32_t count) {
    if (list.file == nullptr || position < 1) return false;
    if (std::fseek(list.file, position - 1, SEEK_SET) != 0) return false;
    return std::fread(bytes, 1, static_cast<std::size_t>(count), list.file) ==
           static_cast<std::size_t>(count);
}

// The header of the entry at position, checked against the file: an entry
// must lie wholly inside it, and its back link must point before it (the
// file is written front to back), so a damaged file can neither run past its
// end nor send a walk backwards round in circles.
bool ReadHeader(const BrowseList& list, std::int32_t position, std::int32_t& back_link,
                std::int32_t& record_position, std::int32_t& length) {
    if (position < 1 || position > list.file_size - kBrowseHeaderSize + 1) return false;
    char header[kBrowseHeaderSize];
    if (!ReadAt(list, position, header, kBrowseHeaderSize)) return false;
    back_link = Get32(header);
    record_position = Get32(header + 4);
    length = Get16(header + 8);
    if (length < 0 || length > list.file_size - (position - 1) - kBrowseHeaderSize) return false;
    if (back_link < 0 || back_link >= position) back_link = 0;
    return true;
}

void ClearCurrent(BrowseList& list) {
    list.back_link = 0;
    list.record_position = 0;
    list.text.clear();
    list.found = false;
}

void AppendEntry(BrowseList& list, const Text& text, std::int32_t record_position) {
    const auto length =
        static_cast<std::int32_t>(std::min<std::size_t>(text.size(), kMaxLineLength));
    Text bytes(kBrowseHeaderSize, '\0');
    Put32(bytes.data(), list.last_written);
    Put32(bytes.data() + 4, record_position);
    bytes[8] = static_cast<char>(length & 0xFF);
    bytes[9] = static_cast<char>((length >> 8) & 0xFF);
    bytes.append(text, 0, static_cast<std::size_t>(length));

    // Flushed at once, so that the file on disk always holds whole entries.
    if (std::fseek(list.file, list.file_size, SEEK_SET) != 0 ||
        std::fwrite(bytes.data(), 1, bytes.size(), list.file) != bytes.size() ||
        std::fflush(list.file) != 0) {
        // A line that cannot be kept cannot be shown again either: the list
        // ends before it.
        list.no_more = true;
        return;
    }
    list.last_written = list.file_size + 1;
    list.file_size += static_cast<std::int32_t>(bytes.size());
}

// Esc waiting on the keyboard; any other event found there is dropped.
bool EscPending() {
    InputEvent event;
    if (!PeekInput(event)) return false;
    return event.kind == InputEvent::kKey && event.character == 27;
}

// Reads records from the data file until one gives a line, and appends it.
// True when an entry was appended.
bool ProduceEntry(BrowseList& list) {
    if (list.no_more || list.file == nullptr) return false;
    std::int16_t status = 0;
    if (!list.first_read_done) {
        list.first_read_done = true;
        ReadByKey(list.file_id, list.key_number, list.lower_limit, 1, status);
        if (status != 0) {
            list.no_more = true;
            if (ReadFailed(status)) list.failed_read = status;
            return false;
        }
    }
    for (;;) {
        Text line = BrowseLine(list.browse_number);
        line.erase(line.find_last_not_of(' ') + 1);
        const std::int32_t size_before = list.file_size;
        if (!line.empty()) AppendEntry(list, line, ReadAtPosition(list.file_id, 0));
        const bool appended = list.file_size != size_before;

        StepRecords(list.file_id, 1, status);
        if (ReadFailed(status)) list.failed_read = status;
        if (status != 0 || EscPending()) list.no_more = true;
        if (appended || list.no_more) return appended;
    }
}

}  // namespace

bool OpenBrowseList(BrowseList& list, const Text& path, bool empty_first) {
    list.file =
        OpenPrivateFile(path, empty_first ? PrivateOpen::kCreateEmpty : PrivateOpen::kCreate);
    list.file_size = 0;
    list.read_position = 1;
    list.last_written = 0;
    list.position = 1;
    ClearCurrent(list);
    list.at_first = true;
    list.at_end = false;
    list.first_read_done = false;
    list.failed_read = 0;
    list.no_more = list.file_id == 0 || list.file == nullptr;
    if (list.file == nullptr) return false;

    if (std::fseek(list.file, 0, SEEK_END) == 0) {
        const long size = std::ftell(list.file);
        list.file_size = size > 0 && size <= 0x7FFFFFFF ? static_cast<std::int32_t>(size) : 0;
    }
    // Entries already in a kept file: the last one is the next back link.
    std::int32_t back_link = 0, record_position = 0, length = 0;
    for (std::int32_t at = 1; ReadHeader(list, at, back_link, record_position, length);
         at += kBrowseHeaderSize + length) {
        list.last_written = at;
    }
    return true;
}

void CloseBrowseList(BrowseList& list, const Text& path) {
    if (list.file != nullptr) std::fclose(list.file);
    list.file = nullptr;
    DeleteHostFile(path);
}

void FetchBrowseEntry(BrowseList& list) {
    const std::int32_t position = list.read_position;
    list.position = position;
    ClearCurrent(list);

    std::int32_t length = 0;
    if (position == list.file_size + 1 && ProduceEntry(list)) {
        // The entry just appended lies at the old end of the file.
    }
    if (ReadHeader(list, position, list.back_link, list.record_position, length)) {
        list.text.assign(static_cast<std::size_t>(length), ' ');
        if (length == 0 || ReadAt(list, position + kBrowseHeaderSize, list.text.data(), length)) {
            list.found = true;
            list.read_position = position + kBrowseHeaderSize + length;
        }
    }
    if (!list.found) ClearCurrent(list);
    list.at_first = list.back_link == 0;
    list.at_end = !list.found || (list.read_position > list.file_size && list.no_more);
}

std::int32_t StepBrowseEntries(BrowseList& list, std::int32_t count) {
    const std::int32_t direction = count < 0 ? -1 : 1;
    std::int32_t made = 0;
    while (made < count * direction) {
        const std::int32_t from = list.position;
        if (direction < 0) {
            if (list.at_first) break;
            list.read_position = list.back_link;
        } else if (!list.found) {
            list.read_position = from;
        } else {
            list.read_position =
                from + kBrowseHeaderSize + static_cast<std::int32_t>(list.text.size());
        }
        FetchBrowseEntry(list);
        if (!list.found) {
            list.read_position = from;
            FetchBrowseEntry(list);
            break;
        }
        ++made;
        if (direction > 0 && list.at_end) break;
    }
    return made * direction;
}

bool PeekBrowseEntry(const BrowseList& list, std::int32_t position, std::int32_t& back_link,
                     std::int32_t& next_position) {
    std::int32_t record_position = 0, length = 0;
    if (!ReadHeader(list, position, back_link, record_position, length)) return false;
    next_position = position + kBrowseHeaderSize + length;
    return true;
}
