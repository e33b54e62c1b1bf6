#include "app/session_config.h"

#include <cstdlib>
#include <string>

#include "app/ascii_case.h"
#include "app/host_files.h"
#include "app/ini_reader.h"
#include "app/item_reader.h"
#include "app/packed_digits.h"

std::int16_t ColourTable[2][5] = {};

Text RootDir;
Text ExeDir;
Text TempDir;
Text MenuTitle;
Text MenuName;
Text MenuEntry;
Text MenuChain;
Text Operator;
std::int16_t OperatorType = 0;
Text TerminalDir;
Text WorkDate;
Text OutputSetting;
Text LanguageCode;
Text RunEnvironment;

// Euros until start-up says otherwise, so amounts format sensibly even in
// code that runs without a session.
Text DataServer;
Text DataSchema;
Text CurrencyGeneral = "E";
Text CurrencyAlternate;
Text CurrencyCurrent = "E";

namespace {

// Colours used when the terminal file selects none: bright white on black,
// grey on black, and three times black on grey.
constexpr const char* kDefaultColours = "15000700000700070007";

Text Environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? Text() : Text(value);
}

// The first three characters, blank-padded.
Text LanguageText(const Text& value) {
    Text code = value.substr(0, 3);
    code.resize(3, ' ');
    return code;
}

bool IsBlankText(const Text& text) {
    return text.find_first_not_of(' ') == Text::npos;
}

void LoadColours(const Text& terminal_file) {
    std::int16_t selection =
        RoundToInt16(LeadingNumber(ReadIniValue(terminal_file, "Pantalla", "Seleccio")));
    Text colours = ReadIniValue(terminal_file, "Pantalla", "Col" + std::to_string(selection));
    if (colours.empty()) colours = kDefaultColours;
    for (std::size_t scheme = 0; scheme < 5; ++scheme) {
        for (std::size_t row = 0; row < 2; ++row) {
            std::size_t at = scheme * 4 + row * 2;
            Text piece = at < colours.size() ? colours.substr(at, 2) : Text();
            ColourTable[row][scheme] = RoundToInt16(LeadingNumber(piece));
        }
    }
}

}  // namespace

void LoadSessionConfig() {
    for (auto& row : ColourTable)
        for (std::int16_t& colour : row) colour = 0;
    RootDir = NormaliseDirectory(Environment("NUVROOT"));
    ExeDir = Environment("NUVEXE");
    TempDir = NormaliseDirectory(Environment("NUVTMP"));

    // The session file is read from the temporary directory as given, before
    // it falls back to the terminal directory.
    const Text session_file = TempDir + "Sessio.ini";
    MenuTitle = " " + ReadIniValue(session_file, "Menu", "Titol") + " ";
    MenuName = ReadIniValue(session_file, "Menu", "NomMenu");
    MenuEntry = ReadIniValue(session_file, "Menu", "Menu");
    MenuChain = ReadIniValue(session_file, "Menu", "ChnMenu");
    Operator = ReadIniValue(session_file, "Menu", "Operador");
    OperatorType = RoundToInt16(LeadingNumber(ReadIniValue(session_file, "Menu", "NuvTipOper")));

    TerminalDir = ReadIniValue(session_file, "Terminal", "Dir");
    if (TerminalDir.empty()) {
        // On Linux TERM names the terminal type ("xterm"); it stands for the
        // suite's terminal directory only when it names one.
        Text term = Environment("TERM");
        if (!term.empty() && HostDirectoryExists(term)) TerminalDir = term;
    }
    TerminalDir = NormaliseDirectory(TerminalDir);
    if (TempDir.empty()) TempDir = TerminalDir;

    CurrencyAlternate.clear();
    SelectCurrency("a,E");

    const Text terminal_file = TempDir + "VeskTerm.ini";
    LoadColours(terminal_file);
    WorkDate = PackDigits(ReadIniValue(terminal_file, "Sistema", "Data"));
    OutputSetting = ReadIniValue(terminal_file, "Sistema", "Sortida");
    LanguageCode = LanguageText(ReadIniValue(terminal_file, "Sistema", "Idioma"));
    if (IsBlankText(LanguageCode))
        LanguageCode = LanguageText(ReadIniValue(RootDir + "Vesk.ini", "Usuari", "Idioma"));

    const Text vesk_ini = Environment("NUVROOT") + "Vesk.ini";
    DataServer = DataServerOf(vesk_ini);
    DataSchema = ReadIniValue(vesk_ini, "Dades", "Esquema");

    if (!Environment("HTTP_USER_AGENT").empty() || !Environment("HTTP_ACCEPT").empty())
        RunEnvironment = "CGI";
    else if (!Environment("WINDIR").empty() || !Environment("SYSTEMROOT").empty())
        RunEnvironment = "WIN";
    else
        RunEnvironment = "DOS";
}

Text DataServerOf(const Text& vesk_ini) {
    const Text server = Environment("LUDRAKEN_DATABASE");
    return server.empty() ? ReadIniValue(vesk_ini, "Dades", "Servidor") : server;
}

void SelectCurrency(const Text& request) {
    const char first = request.empty() ? '\0' : request[0];
    const bool general = first == 'A' || first == 'a';
    std::size_t comma = request.find(',');
    if (comma != Text::npos) {
        Text after = request.substr(comma + 1);
        std::size_t start = after.find_first_not_of(' ');
        Text letter;
        if (start != Text::npos)
            letter = UpperAscii(after.substr(start, 1));
        else  // only an upper-case "A" falls back to euros; "a," keeps the general currency
            letter = first == 'A' ? Text("E") : CurrencyGeneral;
        if (general) {
            CurrencyGeneral = letter;
            CurrencyCurrent = CurrencyGeneral;
        } else {
            CurrencyAlternate = letter;
        }
        return;
    }
    if (first == 'P' || first == 'p')
        CurrencyCurrent = CurrencyAlternate.empty() ? CurrencyGeneral : CurrencyAlternate;
    else
        CurrencyCurrent = CurrencyGeneral;
}
