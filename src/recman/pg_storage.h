// The server storage of the record engine (record_manager.h, SERVER
// STORAGE): data files as tables on a PostgreSQL server. RecordCall sends
// Open and Create here while a server is set, and every call on a block
// these opens filled.
#pragma once

#include <cstdint>
#include <string>

#include "recman/file_spec.h"

// True while SetRecordServer names a server.
bool ServerStorageSelected();

// Create on the server: the table named after path's base name. Statuses as
// Create in record_manager.h, and 95 when the server cannot be reached.
std::int16_t CreateServerFile(const std::string& path, const FileSpec& spec, bool replace);

// Open on the server; fills block on success. Statuses as Open, and 95.
std::int16_t OpenServerFile(char* block, const std::string& path, const std::string& owner,
                            std::int8_t mode);

// True when block is a live open of the server storage in this process.
bool IsServerBlock(const char* block);

// Any operation but Open, Create and Reset on such a block; lock: the
// operation came with the lock bias (already taken off).
std::int16_t ServerRecordCall(std::int16_t operation, bool lock, char* block, char* data,
                              std::uint32_t& data_length, char* key, std::uint8_t key_length,
                              std::int8_t key_number);

// Closes every open of the server storage (Reset).
void CloseServerFiles();
