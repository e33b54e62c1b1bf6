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

void LoadColours(const Text& terminal_ini) {
    std::int16_t selection =
        RoundToInt16(LeadingNumber(IniValue(terminal_ini, "Pantalla", "Seleccio")));
    Text colours = IniValue(terminal_ini, "Pantalla", "Col" + std::to_string(selection));
    if (colours.empty()) colours = kDefaultColours;
    for (std::size_t scheme = 0; scheme < 5; ++scheme) {
        for (std::size_t row = 0; row < 2; ++row) {
            std::size_t at = scheme * 4 + row * 2;
            Text piece = at < colours.size() ? colours.substr(at, 2) : Text();
            ColourTable[row][scheme] = RoundToInt16(LeadingNumber(piece));
        }
    }
}

// The data server of an installation whose Vesk.ini holds content: the
// environment's LUDRAKEN_DATABASE, else its [Dades] Servidor.
Text ServerOf(const Text& vesk_ini) {
    const Text server = Environment("LUDRAKEN_DATABASE");
    return server.empty() ? IniValue(vesk_ini, "Dades", "Servidor") : server;
}

}  // namespace

void LoadSessionConfig() {
    for (auto& row : ColourTable)
        for (std::int16_t& colour : row) colour = 0;
    RootDir = NormaliseDirectory(Environment("NUVROOT"));
    ExeDir = Environment("NUVEXE");
    TempDir = NormaliseDirectory(Environment("NUVTMP"));

    // The session file is read from the temporary directory as given, before
    // it falls back to the terminal directory. Each file is read once for
    // all its values.
    const Text session_ini = ReadIniFile(TempDir + "Sessio.ini");
    MenuTitle = " " + IniValue(session_ini, "Menu", "Titol") + " ";
    MenuName = IniValue(session_ini, "Menu", "NomMenu");
    MenuEntry = IniValue(session_ini, "Menu", "Menu");
    MenuChain = IniValue(session_ini, "Menu", "ChnMenu");
    Operator = IniValue(session_ini, "Menu", "Operador");
    OperatorType = RoundToInt16(LeadingNumber(IniValue(session_ini, "Menu", "NuvTipOper")));

    TerminalDir = IniValue(session_ini, "Terminal", "Dir");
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

    const Text terminal_ini = ReadIniFile(TempDir + "VeskTerm.ini");
    LoadColours(terminal_ini);
    WorkDate = PackDigits(IniValue(terminal_ini, "Sistema", "Data"));
    OutputSetting = IniValue(terminal_ini, "Sistema", "Sortida");
    LanguageCode = LanguageText(IniValue(terminal_ini, "Sistema", "Idioma"));
    if (IsBlankText(LanguageCode))
        LanguageCode = LanguageText(ReadIniValue(RootDir + "Vesk.ini", "Usuari", "Idioma"));

    const Text vesk_ini = ReadIniFile(Environment("NUVROOT") + "Vesk.ini");
    DataServer = ServerOf(vesk_ini);
    DataSchema = IniValue(vesk_ini, "Dades", "Esquema");

    if (!Environment("HTTP_USER_AGENT").empty() || !Environment("HTTP_ACCEPT").empty())
        RunEnvironment = "CGI";
    else if (!Environment("WINDIR").empty() || !Environment("SYSTEMROOT").empty())
        RunEnvironment = "WIN";
    else
        RunEnvironment = "DOS";
}

Text DataServerOf(const Text& vesk_ini) {
    return ServerOf(ReadIniFile(vesk_ini));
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
