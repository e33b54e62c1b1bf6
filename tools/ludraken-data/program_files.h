// The installation's own files (form file, language file, help documents),
// built into the tool from the repository's data folder.
#pragma once

#include <cstddef>

struct ProgramFile {
    const char* path;  // relative to the installation root, "/" separated
    const unsigned char* bytes;
    std::size_t size;
};

extern const ProgramFile kProgramFiles[];
extern const std::size_t kProgramFileCount;
