// Lock modes, their stack, and the record manager call that waits while
// another user holds the record or the file.
#include "data/record_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "app/session_config.h"
#include "console/console.h"
#include "console/message_box.h"
#include "console/window_stack.h"
#include "data/data_files.h"
#include "data/open_file_table.h"
#include "recman/record_manager.h"

namespace {

// Entries of two bytes: a slot and the lock mode it had when pushed.
Text lock_mode_stack;

// The operations a lock mode adds the lock bias to.
bool Lockable(std::int16_t operation) {
    const bool keyed_read = operation >= kOpGetEqual && operation <= kOpGetLast;
    const bool by_position = operation == kOpGetPosition || operation == kOpGetDirect;
    // 24 and 33 to 35 are codes of the record manager interface that the
    // engine does not implement (it refuses them) and nothing here passes;
    // the interface counts them among the lockable ones all the same.
    const bool unimplemented = operation == 24 || (operation >= 33 && operation <= 35);
    return keyed_read || operation == kOpBeginTransaction || by_position || unimplemented;
}

// Keys shorter than the key buffer are completed so that the "greater"
// operations start below and the "less" ones above every longer key.
char KeyFiller(std::int16_t operation) {
    switch (operation) {
        case kOpGetGreater:
        case kOpGetGreaterOrEqual:
            return '\0';
        case kOpGetLess:
        case kOpGetLessOrEqual:
            return '\xFF';
        default:
            return ' ';
    }
}

Text LockMessage() {
    if (LanguageCode == "SPA") return "FICHERO BLOQUEADO. ESPERE UN MOMENTO.";
    if (LanguageCode == "GLG") return "FICHEIRO BLOQUEADO. ESPERE UM MOMENTO.";
    if (LanguageCode == "OCI") return "FICH\xD4R BLOQUEJAT. ESPERATZ UN MOMENT.";
    return "FITXER BLOQUEJAT. ESPEREU UN MOMENT.";
}

// 1 to 10001 ms, so that programs that met the same lock do not all come
// back at the same moment.
std::int32_t RandomDelayMs() {
    static std::mt19937 generator{std::random_device{}()};
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    return static_cast<std::int32_t>(std::lround(10000.0 * uniform(generator) + 1.0));
}

}  // namespace

void CallWithLockRetry(std::int16_t slot_number, std::int16_t& operation, std::int16_t& status) {
    FileSlot& slot = SlotAt(slot_number);
    const std::int16_t plain_operation = operation;
    if (slot.lock_mode != LockMode::kNone && Lockable(operation))
        operation = static_cast<std::int16_t>(operation + kLockBias);
    const char filler = KeyFiller(plain_operation);

    const std::uint32_t record_bytes = RecordBytes(slot);
    const std::uint32_t offered = static_cast<std::uint32_t>(
        std::clamp<std::int32_t>(slot.record_length, 0, kDataBufferSize));
    int attempts = 0;
    for (;;) {
        if (attempts == 1) {
            Text message = LockMessage();
            ShowMessageBox(24, message);
        }
        char data[kDataBufferSize];
        std::memset(data, ' ', sizeof data);
        if (record_bytes > 0) std::memcpy(data, slot.record.data(), record_bytes);
        std::uint32_t data_length = offered;
        char key[kKeyBufferSize];
        std::memset(key, filler, sizeof key);
        const std::size_t key_length = std::min<std::size_t>(slot.key_value.size(), kMaxKeyLength);
        std::memcpy(key, slot.key_value.data(), key_length);

        status = DataRecordCall(operation, slot.position_block, data, data_length, key,
                                static_cast<std::uint8_t>(key_length),
                                static_cast<std::int8_t>(slot.key_number));

        const std::uint32_t returned = std::min(record_bytes, data_length);
        if (returned > 0) std::memcpy(slot.record.data(), data, returned);
        slot.key_value.assign(key, key_length);

        if ((status == kRmRecordLocked || status == kRmFileLocked) &&
            slot.lock_mode == LockMode::kLockAndWait) {
            Sleep(RandomDelayMs());
            attempts = std::min(attempts + 1, 2);
            continue;
        }
        break;
    }
    if (attempts != 0) CloseWindow();
}

void ForgetLockModes() {
    lock_mode_stack.clear();
}

void SetLockMode(std::int16_t file_id, const Text& letters, std::int16_t& status) {
    const std::int16_t slot_number = FindFileSlot(file_id);
    if (slot_number <= 0) {
        status = kStatusNotOpen;
        return;
    }
    FileSlot& slot = SlotAt(slot_number);
    for (const char letter : letters) {
        switch (letter) {
            case 'D':
            case 'd':
                slot.lock_mode = LockMode::kNone;
                break;
            case 'A':
            case 'a':
                slot.lock_mode = LockMode::kLockAndWait;
                break;
            case 'B':
            case 'b':
                slot.lock_mode = LockMode::kLockNoWait;
                break;
            case '+':
                lock_mode_stack.push_back(static_cast<char>(slot_number));
                lock_mode_stack.push_back(static_cast<char>(slot.lock_mode));
                break;
            case '-':
                for (std::size_t at = lock_mode_stack.size(); at >= 2; at -= 2) {
                    if (lock_mode_stack[at - 2] == static_cast<char>(slot_number)) {
                        slot.lock_mode = static_cast<LockMode>(lock_mode_stack[at - 1]);
                        lock_mode_stack.erase(at - 2, 2);
                        break;
                    }
                }
                break;
            default:
                break;
        }
    }
}
