#include "installation.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/ini_reader.h"
#include "app/safe_files.h"
#include "app/session_config.h"
#include "data/record_layouts.h"
#include "format/dates.h"
#include "program_files.h"
#include "recman/record_manager.h"

namespace fs = std::filesystem;

std::string VeskIniText() {
    return "[Usuari]\r\n"
           "Idioma=CAT\r\n"
           "DecCaracter=\",\"\r\n"
           "MilCaracter=\".\"\r\n"
           "DatCaracter=\"/\"\r\n"
           "DatOrdre=DMA\r\n";
}

namespace {

// Writes the file whole under a temporary name and renames it into place, so
// that a program running on the installation meanwhile reads either the old
// file or the new one, never half of one.
bool WriteWhole(const fs::path& path, const char* bytes, std::size_t size, std::string& error) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    const fs::path temporary = path.string() + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes, static_cast<std::streamsize>(size));
        if (!out.flush()) {
            error = "cannot write " + temporary.string();
            return false;
        }
    }
    fs::rename(temporary, path, ec);
    if (ec) {
        error = "cannot write " + path.string() + ": " + ec.message();
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

bool WriteWhole(const fs::path& path, const std::string& text, std::string& error) {
    return WriteWhole(path, text.data(), text.size(), error);
}

// The menu title as the suite's menu program would write it in each language.
std::string MenuTitleFor(const std::string& language) {
    if (language == "SPA") return "Consulta de recibos pendientes y devueltos";
    if (language == "GLG") return "Consulta de recibos pendentes e devoltos";
    if (language == "OCI") return "Consulta de recebuts pendents e tornats";
    return "Consulta de rebuts pendents i tornats";
}

#ifndef LUDRAKEN_SHARE_FROM_BIN
#define LUDRAKEN_SHARE_FROM_BIN "../share/ludraken"
#endif

// The program's files installed beside the tool (share/ludraken, reached
// from the tool's own directory), or empty when the tool runs from a build
// tree or finds none there: the files built into it serve then.
fs::path InstalledProgramFiles() {
    std::error_code ec;
    const fs::path bin = fs::read_symlink("/proc/self/exe", ec).parent_path();
    if (ec || fs::exists(bin / "CMakeCache.txt", ec)) return {};
    const fs::path share = (bin / LUDRAKEN_SHARE_FROM_BIN).lexically_normal();
    return fs::is_directory(share / "FORMS", ec) ? share : fs::path();
}

// Copies every file under from to the same place under root.
bool CopyProgramFiles(const fs::path& from, const std::string& root, std::string& error) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::ifstream in(it->path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        if (!in && !in.eof()) {
            error = "cannot read " + it->path().string();
            return false;
        }
        if (!WriteWhole(fs::path(root) / it->path().lexically_relative(from), bytes, error))
            return false;
    }
    if (ec) error = "cannot read " + from.string() + ": " + ec.message();
    return !ec;
}

}  // namespace

std::string DadesSection(const std::string& vesk_ini) {
    std::string section;
    bool inside = false;
    std::size_t at = 0;
    while (at < vesk_ini.size()) {
        std::size_t end = vesk_ini.find('\n', at);
        end = end == std::string::npos ? vesk_ini.size() : end + 1;
        const std::string line = vesk_ini.substr(at, end - at);
        const std::size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos && line[first] == '[') {
            std::string name = line.substr(first + 1, line.find(']') - first - 1);
            for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            inside = name == "DADES";
        }
        if (inside) section += line;
        at = end;
    }
    if (!section.empty() && section.back() != '\n') section += "\r\n";
    return section;
}

std::string StatusText(std::int16_t status) {
    const std::string code = "status " + std::to_string(status);
    switch (status) {
        case kRmDiskFull:
            return "the disk is full (" + code + ")";
        case kRmIoError:
            return "reading or writing the data file failed (" + code + ")";
        case kRmAccessDenied:
            return "no permission to write the data file (" + code + ")";
        case kRmFileLocked:
            return "another program holds the data file (" + code + ")";
        case kRmServerUnavailable:
        case kRmInactive:
            return code + ": " + RecordFailureText();
        default:
            return code;
    }
}

void UseInstallationData(const std::string& root) {
    const std::string vesk_ini = (fs::path(root) / "Vesk.ini").string();
    SetRecordServer(DataServerOf(vesk_ini), ReadIniValue(vesk_ini, "Dades", "Esquema"));
}

bool InstallProgramFiles(const std::string& root, std::string& error) {
    // The [Dades] section of the Vesk.ini there is kept. Read bounded, as the
    // program reads it: a link to a device must not be read for ever.
    const std::string vesk_ini = (fs::path(root) / "Vesk.ini").string();
    std::string old_ini;
    const ReadOutcome read = ReadBoundedFile(vesk_ini, kMaxWholeFileBytes, old_ini);
    if (read != ReadOutcome::kRead && read != ReadOutcome::kMissing) {
        error = vesk_ini + ": not a readable regular file of at most " +
                std::to_string(kMaxWholeFileBytes / 1024) + " KiB; nothing was changed";
        return false;
    }
    if (!WriteWhole(fs::path(root) / "Vesk.ini", VeskIniText() + DadesSection(old_ini), error)) {
        return false;
    }
    const fs::path installed = InstalledProgramFiles();
    if (!installed.empty()) return CopyProgramFiles(installed, root, error);
    for (std::size_t i = 0; i < kProgramFileCount; ++i) {
        const ProgramFile& file = kProgramFiles[i];
        if (!WriteWhole(fs::path(root) / file.path, reinterpret_cast<const char*>(file.bytes),
                        file.size, error)) {
            return false;
        }
    }
    return true;
}

bool DemoLanguage(const std::string& text, std::string& language) {
    std::string upper;
    for (char c : text) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper != "CAT" && upper != "SPA" && upper != "GLG" && upper != "OCI") return false;
    language = upper;
    return true;
}

bool ValidWorkDate(const std::string& text) {
    if (text.size() != 8 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const int year = std::stoi(text.substr(0, 4)), month = std::stoi(text.substr(4, 2)),
              day = std::stoi(text.substr(6, 2));
    return year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= MonthLength(month, year);
}

bool WriteTerminalFiles(const std::string& directory, const std::string& language,
                        const std::string& work_date, std::string& error) {
    std::error_code ec;
    const fs::path dir = fs::absolute(directory, ec);
    if (ec) {
        error = "cannot resolve " + directory + ": " + ec.message();
        return false;
    }
    // The terminal directory also keeps the calculator's tape, so it is
    // named in the session file rather than left to the TERM variable
    // (which on Linux names the terminal type).
    const std::string session =
        "[Menu]\r\n"
        "Titol=" +
        MenuTitleFor(language) +
        "\r\n"
        "NomMenu=LUDRAKEN\r\n"
        "Operador=DEMO\r\n"
        "[Terminal]\r\n"
        "Dir=" +
        dir.string() + "/\r\n";
    // Colour schemes 0..4 (highlight, normal, reverse, reverse normal,
    // input) as foreground and background pairs: yellow and white on blue,
    // blue on grey, black on cyan, black on grey.
    const std::string terminal =
        "[Pantalla]\r\n"
        "Seleccio=1\r\n"
        "Col1=14011501010700030007\r\n"
        "[Sistema]\r\n" +
        (work_date.empty() ? std::string() : "Data=" + work_date + "\r\n") + "Idioma=" + language +
        "\r\n";
    // The program refuses a terminal directory others may write to, so one
    // made here is for the user alone, whatever the umask.
    if (!fs::exists(dir, ec)) {
        fs::create_directories(dir.parent_path(), ec);
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
            error = "cannot create " + dir.string() + ": " + std::strerror(errno);
            return false;
        }
    }
    return WriteWhole(dir / "Sessio.ini", session, error) &&
           WriteWhole(dir / "VeskTerm.ini", terminal, error);
}

bool InitInstallation(const std::string& root, std::string& error) {
    std::error_code ec;
    fs::create_directories(fs::path(root) / "DADES", ec);
    if (!ec) fs::create_directories(fs::path(root) / "ddf", ec);
    if (ec) {
        error = "cannot create the directories under " + root + ": " + ec.message();
        return false;
    }
    for (const TableDef& table : Tables()) {
        // The dictionary: a 16-bit length, then the Create buffer.
        const std::string buffer = FileSpecBuffer(table.spec);
        std::string dictionary(2, '\0');
        dictionary[0] = static_cast<char>(buffer.size() & 0xFF);
        dictionary[1] = static_cast<char>(buffer.size() >> 8);
        dictionary += buffer;
        std::ofstream out(DictionaryPath(root, table), std::ios::binary | std::ios::trunc);
        out << dictionary;
        if (!out) {
            error = "cannot write " + DictionaryPath(root, table);
            return false;
        }
        std::string data = buffer;
        data.resize(kRmMaxRecordLength, ' ');
        std::uint32_t length = static_cast<std::uint32_t>(buffer.size());
        std::string path = DataPath(root, table);
        char block[128] = {};
        const std::int16_t status =
            RecordCall(kOpCreate, block, data.data(), length, path.data(),
                       static_cast<std::uint8_t>(std::min<std::size_t>(path.size(), 255)),
                       kCreateKeepExisting);
        if (status != kRmOk && status != kRmFileExists) {
            error = "cannot create " + path + " (" + StatusText(status) + ")";
            return false;
        }
    }
    return InstallProgramFiles(root, error);
}

std::int16_t OpenTable(const std::string& root, const TableDef& table, std::int8_t mode,
                       TableFile& file) {
    std::string owner = std::string(layout::kDataOwner) + '\0';
    std::uint32_t length = static_cast<std::uint32_t>(owner.size());
    std::string path = DataPath(root, table);
    if (path.size() > 255) return kRmInvalidFileName;
    path += '\0';
    file.table = &table;
    std::memset(file.block, 0, sizeof file.block);
    return RecordCall(kOpOpen, file.block, owner.data(), length, path.data(),
                      static_cast<std::uint8_t>(path.size() - 1), mode);
}

void CloseTable(TableFile& file) {
    std::uint32_t length = 0;
    RecordCall(kOpClose, file.block, nullptr, length, nullptr, 0, 0);
}
