/*
 * Sorts a read's final status into a normal end of list or a real failure, and reports a failure
 * in a box that names the file and the status.
 */
#include "data/read_failure.h"

#include <string>

#include "app/language.h"
#include "data/data_files.h"
#include "data/open_file_table.h"
#include "recman/record_manager.h"

bool ReadFailed(std::int16_t status) {
    return status != 0 && status != kRmKeyNotFound && status != kRmEndOfFile;
}

void ReportReadFailure(std::int16_t file_id, std::int16_t status) {
    const std::int16_t slot = FindFileSlot(file_id);
    // An id that has no open slot still gets its box, with an empty path where the file name would
    // stand.
    const Text path = slot > 0 ? SlotAt(slot).path : Text();
    ShowBoxUntilKey(12, TranslateText("ERROR EN LLEGIR EL FITXER ") + path + " (" +
                            std::to_string(status) + ")" +
                            TranslateText(". LA LLISTA S'ATURA AQU\xD6 I NO \x90S COMPLETA."));
}
