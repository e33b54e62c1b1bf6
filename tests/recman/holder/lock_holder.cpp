// Another process for the lock tests. Usage: recman_lock_holder PATH ACTION [N]
//   lock N       locks the record at position N (Get Direct + lock bias)
//   exclusive    opens the file exclusively
//   transaction  opens a transaction (holds the write byte)
//   try-lock N   tries to lock the record at position N, prints the status, exits
//   delete N     deletes the record at position N, exits
//   insert N     inserts N records in one transaction, then exits
//   mark         in one transaction, sets byte 4 of every record to 'm' and
//                inserts one record of key 100, then exits
// Holding actions print "ready <status>" and wait until standard input ends.
// RECMAN_HOLDER_SERVER and RECMAN_HOLDER_SCHEMA, when set, put the file on
// that server; RECMAN_HOLDER_OWNER is the owner name the file is opened with.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "recman/record_manager.h"

namespace {

char block[128];
char data[1536];
char key[256];

std::int16_t Call(std::int16_t op, std::uint32_t length = sizeof data, std::int8_t key_number = 0) {
    return RecordCall(op, block, data, length, key, 255, key_number);
}

std::int16_t Open(const char* path, std::int8_t mode) {
    std::memset(key, 0, sizeof key);
    std::strncpy(key, path, 255);
    const char* owner = std::getenv("RECMAN_HOLDER_OWNER");
    std::memset(data, 0, sizeof data);
    if (owner != nullptr) std::strncpy(data, owner, 8);
    std::uint32_t length = owner != nullptr ? static_cast<std::uint32_t>(std::strlen(data) + 1) : 0;
    return RecordCall(kOpOpen, block, data, length, key,
                      static_cast<std::uint8_t>(std::strlen(key)), mode);
}

std::int16_t Direct(std::uint32_t position, std::int16_t op) {
    std::memset(data, 0, sizeof data);
    std::memcpy(data, &position, 4);
    return Call(op);
}

void Hold(std::int16_t status) {
    std::printf("ready %d\n", status);
    std::fflush(stdout);
    while (std::fgetc(stdin) != EOF) {
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string action = argv[2];
    const std::uint32_t n = argc > 3 ? static_cast<std::uint32_t>(std::atol(argv[3])) : 0;
    // The storage of the test that started us.
    if (const char* server = std::getenv("RECMAN_HOLDER_SERVER")) {
        const char* schema = std::getenv("RECMAN_HOLDER_SCHEMA");
        SetRecordServer(server, schema ? schema : "");
    }
    std::int16_t status = Open(argv[1], action == "exclusive" ? kOpenExclusive : kOpenNormal);
    if (action == "exclusive") {
        Hold(status);
    } else if (status != 0) {
        std::printf("ready %d\n", status);
        return 1;
    } else if (action == "lock") {
        Hold(Direct(n, kOpGetDirect + kLockBias));
    } else if (action == "transaction") {
        Hold(Call(kOpBeginTransaction));
    } else if (action == "try-lock") {
        std::printf("ready %d\n", Direct(n, kOpGetDirect + kLockBias));
    } else if (action == "delete") {
        status = Direct(n, kOpGetDirect);
        if (status == 0) status = Call(kOpDelete);
        std::printf("ready %d\n", status);
    } else if (action == "insert") {
        std::uint32_t length = 0;
        status = Call(kOpStat);
        const std::uint16_t record_length = static_cast<std::uint16_t>(
            static_cast<unsigned char>(data[0]) | (static_cast<unsigned char>(data[1]) << 8));
        status = Call(kOpBeginTransaction);
        for (std::uint32_t i = 0; status == 0 && i < n; ++i) {
            std::memset(data, 'x', record_length);
            std::memcpy(data, &i, 4);
            length = record_length;
            status = Call(kOpInsert, length);
        }
        if (status == 0) status = Call(kOpEndTransaction);
        std::printf("ready %d\n", status);
    } else if (action == "mark") {
        status = Call(kOpStat);
        const std::uint16_t record_length = static_cast<std::uint16_t>(
            static_cast<unsigned char>(data[0]) | (static_cast<unsigned char>(data[1]) << 8));
        status = Call(kOpBeginTransaction);
        std::int16_t read = status == 0 ? Call(kOpGetFirst) : status;
        while (status == 0 && read == 0) {
            data[4] = 'm';
            status = Call(kOpUpdate, record_length);
            if (status == 0) read = Call(kOpGetNext);
        }
        if (status == 0 && read != kRmEndOfFile) status = read;
        if (status == 0) {
            const std::uint32_t key_value = 100;
            std::memset(data, 'm', record_length);
            std::memcpy(data, &key_value, 4);
            status = Call(kOpInsert, record_length);
        }
        if (status == 0) status = Call(kOpEndTransaction);
        std::printf("ready %d\n", status);
    }
    std::uint32_t length = 0;
    RecordCall(kOpReset, block, data, length, key, 0, 0);
    return 0;
}
