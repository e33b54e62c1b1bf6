// The record engine's lock holder program run as a separate process, for the
// tests of locks held elsewhere. The test target defines RECMAN_LOCK_HOLDER
// as the program's path.
#pragma once

#include <cstdint>
#include <string>

#include "recman/helper_process.h"

namespace recman_test {

// Starts the holder on the file at path with an action ("lock", "try-lock",
// "exclusive", "transaction", "delete", ...) and its number, and waits for
// its "ready" line.
inline Holder Spawn(const std::string& path, const std::string& action, std::uint32_t n = 0) {
    return SpawnProgram(RECMAN_LOCK_HOLDER, {path, action, std::to_string(n)});
}

}  // namespace recman_test
