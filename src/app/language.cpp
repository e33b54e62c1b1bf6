#include "app/language.h"

#include <cstdio>

#include "app/host_files.h"
#include "app/item_reader.h"
#include "app/program.h"
#include "app/session_config.h"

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
    // ready to be filled in.
    if (std::FILE* file = OpenHostFile(path, "ab")) std::fclose(file);

    Text content;
    if (!ReadHostFile(path, content)) return text;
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
