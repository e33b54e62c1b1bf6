/*
 * Holds one fixed DateWords table per language and hands back the one a language code selects.
 */
#include "format/date_names.h"

namespace {

// Code page 850: \x87 is c cedilla, \x8a e grave.
const DateWords kCatalan = {{"gener", "febrer", "mar\x87", "abril", "maig", "juny", "juliol",
                             "agost", "setembre", "octubre", "novembre", "desembre"},
                            " de ",
                            " d'",
                            " del "};

// Spanish joins every part with " de ", so the long form's vowel test makes no difference here.
const DateWords kSpanish = {{"enero", "febrero", "marzo", "abril", "mayo", "junio", "julio",
                             "agosto", "septiembre", "octubre", "noviembre", "diciembre"},
                            " de ",
                            " de ",
                            " de "};

const DateWords kGalician = {{"janeiro", "fevereiro", "mar\x87o", "abril", "maio", "junho", "julho",
                              "agosto", "setembro", "outubro", "novembro", "dezembro"},
                             " de ",
                             " de ",
                             " do "};

const DateWords kAranese = {{"g\x8ar", "hereu\x8ar", "mar\x87", "abriu", "mai", "junh", "junhsega",
                             "agost", "seteme", "octobre", "noveme", "deseme"},
                            " de ",
                            " d'",
                            " deth "};

}  // namespace

const DateWords& DateWordsFor(const Text& language) {
    // Only the first three characters count and the match is case-sensitive: "SPANISH" gives
    // Spanish, while "spa" or a code shorter than three characters gives Catalan.
    const Text code = language.substr(0, 3);
    if (code == "SPA") return kSpanish;
    if (code == "GLG") return kGalician;
    if (code == "OCI") return kAranese;
    return kCatalan;
}
