#include "app/language.h"

#include <fcntl.h>
#include <unistd.h>

#include "app/host_files.h"
#include "app/item_reader.h"
#include "app/program.h"
#include "app/safe_files.h"
#include "app/session_config.h"
#include "app/shutdown.h"

Text LanguageFileName;

namespace {

// Item of a language record that holds the translation for LanguageCode:
// 1 Galician, 2 Occitan, 3 Spanish (0 is the Catalan key); -1 for a code
// that has no column, whose texts stay as they are.
int TranslationColumn() {
    if (LanguageCode == "GLG") return 1;
    if (LanguageCode == "OCI") return 2;
    if (LanguageCode == "SPA") return 3;
    return -1;
}

}  // namespace

Text TranslateText(const Text& text) {
    if (LanguageCode == "CAT") return text;
    if (LanguageFileName.empty()) LanguageFileName = ProgramName;
    const Text path = RootDir + "LOCALE\\" + LanguageFileName + ".LNG";

    // The first translation in another language leaves an empty file behind,
    // ready to be filled in. Created only where nothing stands: an open of
    // whatever is there could wait for ever on a FIFO.
    const int created =
        ::open(HostPath(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (created >= 0) ::close(created);

    Text content;
    const ReadOutcome outcome = ReadBoundedFile(path, kMaxWholeFileBytes, content);
    // Every text would stay untranslated, so the program ends; in Catalan,
    // since the texts of the language file are what is refused.
    if (outcome == ReadOutcome::kTooLarge)
        EndProgramWithMessage("El fitxer d'idioma \x82s massa gran (m\x82s d'1 MiB): " + path);
    if (outcome == ReadOutcome::kNotRegular)
        EndProgramWithMessage("El fitxer d'idioma no \x82s un fitxer normal: " + path);
    if (outcome != ReadOutcome::kRead) return text;
    ItemReader reader(std::move(content));
    Text items[4];
    while (true) {
        reader.ReadText(items[0]);
        // A last record without its translations is not used.
        if (reader.AtEnd()) break;
        for (int i = 1; i < 4; ++i) reader.ReadText(items[i]);
        if (items[0] == text) {
            int column = TranslationColumn();
            return column < 0 ? text : items[column];
        }
    }
    return text;
}
