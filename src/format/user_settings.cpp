/*
 * Looks up one key in section [Usuari] of the global Vesk.ini, for the formatters' settings.
 */
#include "format/user_settings.h"

#include <cstdlib>

#include "app/host_files.h"
#include "app/ini_reader.h"

Text ReadUserSetting(const Text& key) {
    // The environment is read on every call, not cached here.
    const char* root = std::getenv("NUVROOT");
    return ReadIniValue(NormaliseDirectory(root ? root : "") + "Vesk.ini", "Usuari", key);
}
