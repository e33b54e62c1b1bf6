#include "data/data_files.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "app/host_files.h"
#include "app/language.h"
#include "app/safe_files.h"
#include "app/session_config.h"
#include "app/shutdown.h"
#include "console/console.h"
#include "console/message_box.h"
#include "console/window_stack.h"
#include "data/locked_file_wait.h"
#include "data/open_file_table.h"
#include "data/record_layouts.h"
#include "recman/record_manager.h"

char OwnerRecord[324];
char EstateRecord[204];
char UnitRecord[448];
char ReceiptRecord[44];

namespace {

// Slot 0 is the scratch entry whose position block serves Reset.
FileSlot table[kFileSlots + 1];

DataEndHook end_hook = nullptr;

// The owner name protects the files against programs that do not know it;
// it is kept out of the binary as one string.
constexpr char kOwnerFirst = layout::kDataOwner[0];
constexpr char kOwnerSecond = layout::kDataOwner[1];
constexpr char kOwnerThird = layout::kDataOwner[2];
constexpr char kOwnerFourth = layout::kDataOwner[3];

// The pieces of a data file path: everything up to the last ":", "\" or "/",
// the base name, and the extension from the leftmost dot of the last
// component (".dat" when there is none).
struct SplitPath {
    Text directory, base, extension;
};

SplitPath Split(const Text& path) {
    SplitPath parts;
    std::size_t end_of_base = path.size();
    std::size_t start_of_base = 0;
    for (std::size_t i = path.size(); i-- > 0;) {
        const char c = path[i];
        if (c == ':' || c == '\\' || c == '/') {
            start_of_base = i + 1;
            break;
        }
        if (c == '.') end_of_base = i;
    }
    parts.directory = path.substr(0, start_of_base);
    parts.base = path.substr(start_of_base, end_of_base - start_of_base);
    parts.extension = end_of_base < path.size() ? path.substr(end_of_base) : Text(".dat");
    return parts;
}

std::int16_t OpenCall(FileSlot& slot, const std::string& host_path) {
    char owner[5] = {kOwnerFirst, kOwnerSecond, kOwnerThird, kOwnerFourth, '\0'};
    std::uint32_t length = sizeof owner;
    char key[kKeyBufferSize] = {};
    std::memcpy(key, host_path.data(), host_path.size());
    return RecordCall(kOpOpen, slot.position_block, owner, length, key,
                      static_cast<std::uint8_t>(host_path.size()), kOpenNormal);
}

// Creates the data file from its dictionary ddf\<base>.xdf: a 16-bit length
// N and the N bytes of the Create buffer. A missing or short dictionary
// gives the Create what there is, and the Create's status says the rest.
// Only the head the Create buffer can hold is read: a dictionary that is a
// link to a device without end is read no further.
std::int16_t CreateFromDictionary(FileSlot& slot, const Text& base, const std::string& host_path) {
    std::string dictionary;
    ReadFileHead(RootDir + "ddf\\" + base + ".xdf", 2 + kDataBufferSize, dictionary);
    std::size_t size = 0;
    if (dictionary.size() >= 2) {
        size = static_cast<unsigned char>(dictionary[0]) |
               (static_cast<std::size_t>(static_cast<unsigned char>(dictionary[1])) << 8);
    }
    size = std::min(
        {size, dictionary.size() >= 2 ? dictionary.size() - 2 : 0, std::size_t{kDataBufferSize}});
    char data[kDataBufferSize];
    std::memset(data, ' ', sizeof data);
    if (size > 0) std::memcpy(data, dictionary.data() + 2, size);
    std::uint32_t length = kDataBufferSize;
    char key[kKeyBufferSize] = {};
    std::memcpy(key, host_path.data(), host_path.size());
    return RecordCall(kOpCreate, slot.position_block, data, length, key,
                      static_cast<std::uint8_t>(host_path.size()), kCreateKeepExisting);
}

Text RefusalMessage() {
    if (LanguageCode == "SPA") return "NO SE PUEDE ACCEDER AL FICHERO ";
    if (LanguageCode == "GLG") return "NOM SE PODE ACEDER AO FICHEIRO ";
    if (LanguageCode == "OCI") return "NON SE P\xE3T ACCEDIR ATH FICH\xD4R ";
    return "NO ES POT ACCEDIR AL FITXER ";
}

// What access the operator lacks when the record manager refuses it (46),
// to follow the status in the box: the data file's read permission, else
// the write permission a writable installation needs. Empty for other
// statuses.
Text MissingAccess(const std::string& host_path, std::int16_t status) {
    if (status != kRmAccessDenied) return "";
    if (::access(host_path.c_str(), R_OK) != 0) {
        return " " + TranslateText("Falta el perm\xA1s de lectura del fitxer.");
    }
    return " " + TranslateText(
                     "Falta el perm\xA1s d'escriptura del directori de dades o del fitxer de "
                     "bloqueig.");
}

// The message of a data server that cannot be reached, followed by the
// server and the error ("db.office:5432/ludraken (connection refused)").
Text ServerLostMessage() {
    if (LanguageCode == "SPA") return "NO SE PUEDE ACCEDER AL SERVIDOR DE DATOS ";
    if (LanguageCode == "GLG") return "NOM SE PODE ACEDER AO SERVIDOR DE DADOS ";
    if (LanguageCode == "OCI") return "NON SE P\xE3T ACCEDIR ATH SERVIDOR DE DONADES ";
    return "NO ES POT ACCEDIR AL SERVIDOR DE DADES ";
}

// The program ends in order, its data files closed, with the message (or a
// test's end hook takes it).
void EndAfterRefusal(const Text& message) {
    if (end_hook != nullptr) {
        end_hook(message);
    } else {
        EndProgramWithMessage(message);
    }
}

// Data the program cannot reach leaves it nothing to do: the box says why,
// a key removes it, and the program ends in order.
void EndWithDataMessage(const Text& message) {
    ShowBoxUntilKey(12, message);
    std::int16_t close_status = 0;
    CloseDataFiles(close_status);
    EndAfterRefusal(message);
}

// The box of a refused open names the file as the caller gave it, or the
// server when the server could not be reached.
void RefuseOpen(const Text& path, std::int16_t status, const Text& missing_access = "") {
    if (status == kRmServerUnavailable) {
        EndWithDataMessage(ServerLostMessage() + RecordFailureText());
    } else if (status == kRmInactive) {
        // The installation lacks the storage's library: the box names it.
        EndWithDataMessage(RefusalMessage() + path + " (" + std::to_string(status) + ": " +
                           RecordFailureText() + ")");
    } else {
        EndWithDataMessage(RefusalMessage() + path + " (" + std::to_string(status) + ")" +
                           missing_access);
    }
}

void ClearSlot(FileSlot& slot) {
    slot = FileSlot{};
}

// A program that ends on an error closes the record manager's files first.
void CloseAtProgramEnd() {
    std::int16_t status = 0;
    CloseDataFiles(status);
}

}  // namespace

void ShowBoxUntilKey(std::int16_t row, const Text& message) {
    Text shown = message;
    ShowMessageBox(row, shown);
    Beep();
    FlushInput();
    InputEvent event;
    while (!PollInput(event) || event.kind != InputEvent::kKey) {
    }
    CloseWindow();
}

FileSlot& SlotAt(std::int16_t slot) {
    return table[slot];
}

std::uint32_t RecordBytes(const FileSlot& slot) {
    const std::uint32_t length =
        slot.record_length > 0 ? static_cast<std::uint32_t>(slot.record_length) : 0;
    return std::min({length, kDataBufferSize, static_cast<std::uint32_t>(slot.record.size())});
}

std::uint16_t StatReply::At16(std::uint32_t offset) const {
    if (offset + 2 > kDataBufferSize) return 0;
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

std::int16_t DataRecordCall(std::int16_t operation, char* position_block, char* data,
                            std::uint32_t& data_length, char* key, std::uint8_t key_length,
                            std::int8_t key_number) {
    const std::int16_t status =
        RecordCall(operation, position_block, data, data_length, key, key_length, key_number);
    if (status == kRmServerUnavailable) {
        EndWithDataMessage(ServerLostMessage() + RecordFailureText());
    }
    return status;
}

void ReadStat(FileSlot& slot, StatReply& answer) {
    std::memset(answer.bytes, 0, sizeof answer.bytes);
    std::uint32_t length = kDataBufferSize;
    char key[kKeyBufferSize] = {};
    DataRecordCall(kOpStat, slot.position_block, reinterpret_cast<char*>(answer.bytes), length, key,
                   kMaxKeyLength, 0);
}

void SetDataEndHook(DataEndHook hook) {
    end_hook = hook;
}

Text DataOwnerName() {
    return Text{kOwnerFirst, kOwnerSecond, kOwnerThird, kOwnerFourth};
}

std::int16_t FindFileSlot(std::int16_t file_id) {
    std::int16_t free_slot = 0;
    for (std::int16_t slot = 1; slot <= kFileSlots; ++slot) {
        if (table[slot].file_id == file_id) return slot;
        if (table[slot].file_id == 0) free_slot = slot;
    }
    return static_cast<std::int16_t>(-free_slot);
}

void OpenDataFile(std::int16_t file_id, const Text& path, std::span<char> record_variable,
                  std::int16_t& status) {
    AtProgramEnd(CloseAtProgramEnd);
    // No read snapshot stays open while the program waits for its operator:
    // it would stop the files' checkpoints for as long as the operator takes.
    SetInputWaitAction(ReleaseReadSnapshots);
    const std::int16_t found = FindFileSlot(file_id);
    if (found > 0) {
        status = kStatusAlreadyOpen;
        return;
    }
    if (found == 0) {
        status = kStatusTableFull;
        return;
    }
    FileSlot& slot = table[-found];
    ClearSlot(slot);
    slot.file_id = file_id;
    slot.path = path;
    slot.record = record_variable;

    // The record manager opens on the installation's data server, if it
    // names one, or on the data files.
    SetRecordServer(DataServer, DataSchema);
    const SplitPath parts = Split(path);
    const std::string host_path = HostPath(parts.directory + parts.base + parts.extension);
    if (host_path.size() > kMaxKeyLength) {
        // The record manager takes at most 255 bytes of path; a cut path
        // could name another file.
        status = kRmInvalidFileName;
    } else {
        bool created_elsewhere = false;
        LockedFileWait wait;
        for (;;) {
            status = OpenCall(slot, host_path);
            if (status == kRmFileLocked) {
                if (WaitForLockedFile(wait, path)) continue;
                // Esc: the operator would rather not wait.
                EndLockedFileWait(wait);
                ClearSlot(slot);
                std::int16_t close_status = 0;
                CloseDataFiles(close_status);
                EndAfterRefusal(RefusalMessage() + path + " (" + std::to_string(status) + ")");
                return;
            }
            if (status == kRmFileNotFound) {
                status = CreateFromDictionary(slot, parts.base, host_path);
                if (status == 0) continue;
                // Another copy of the program created the file between our
                // open and our create: open it again. Only once, so a path the
                // record manager can neither open nor create cannot keep us
                // here.
                if (status == kRmFileExists && !created_elsewhere) {
                    created_elsewhere = true;
                    continue;
                }
            }
            break;
        }
        EndLockedFileWait(wait);
    }
    if (status != 0) {
        ClearSlot(slot);
        RefuseOpen(path, status, MissingAccess(host_path, status));
        return;
    }
    std::int16_t key_length = 0;
    std::int32_t record_length = 0;
    GetKeyInfo(file_id, 0, key_length, record_length);
    slot.key_value.assign(static_cast<std::size_t>(key_length), '\0');
    slot.record_length = record_length;
}

void CloseDataFiles(std::int16_t& status) {
    status = 0;
    FileSlot& scratch = table[0];
    std::memset(scratch.position_block, ' ', sizeof scratch.position_block);
    char data[1] = {};
    char key[1] = {};
    std::uint32_t length = 0;
    status = RecordCall(kOpReset, scratch.position_block, data, length, key, 0, 0);
    std::memset(scratch.position_block, 0, sizeof scratch.position_block);
    if (status != 0) return;
    for (std::int16_t slot = 1; slot <= kFileSlots; ++slot) ClearSlot(table[slot]);
    ForgetLockModes();
}

void GetKeyInfo(std::int16_t file_id, std::int16_t key_number, std::int16_t& key_length,
                std::int32_t& record_length) {
    key_length = 0;
    record_length = 0;
    const std::int16_t found = FindFileSlot(file_id);
    if (found <= 0) return;
    StatReply answer;
    ReadStat(table[found], answer);
    record_length = answer.At16(0);
    const std::uint16_t key_count = answer.At16(4);
    if (key_number < 0 || key_number >= key_count) return;
    // Every key owns consecutive segment blocks; the last block of a key
    // lacks the continuation flag. The walk stays inside the answer even
    // when the answer is not what a file of ours gives.
    std::uint32_t at = kRmFileBlockSize;
    for (std::int16_t key = 0; key <= key_number; ++key) {
        std::uint32_t sum = 0;
        for (;;) {
            if (at + kRmSegmentBlockSize > kDataBufferSize) return;
            sum += answer.At16(at + 2);
            const std::uint16_t flags = answer.At16(at + 4);
            at += kRmSegmentBlockSize;
            if ((flags & kSegContinued) == 0) break;
        }
        if (key == key_number)
            key_length = static_cast<std::int16_t>(std::min<std::uint32_t>(sum, kMaxKeyLength));
    }
}
