/*
 * Lets DOS-style paths reach files on a case-sensitive Unix file system. HostPath turns
 * backslashes into slashes. Then, for each component that does not exist, it looks for a directory
 * entry with the same name in another ASCII case. The open, read, stat, delete, chdir and mkdir
 * wrappers all pass their path through HostPath first, so callers may use either separator and any
 * letter case. NormaliseDirectory only appends a backslash.
 */
#include "app/host_files.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

bool Exists(const std::string& path) {
    struct stat st;
    // lstat counts a dangling symbolic link as existing.
    return ::lstat(path.c_str(), &st) == 0;
}

// The entry of dir whose name equals name without regard to ASCII case, or
// the empty text.
std::string FindFolded(const std::string& dir, const std::string& name) {
    // An empty dir means the first component of a relative path, so the current directory is
    // searched.
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) return {};
    std::string found;
    while (dirent* e = ::readdir(d)) {
        // When several entries differ only in case, the first one readdir yields wins.
        if (::strcasecmp(e->d_name, name.c_str()) == 0) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

}  // namespace

std::string HostPath(const std::string& path) {
    std::string unix_path = path;
    for (char& c : unix_path)
        if (c == '\\') c = '/';
    // If the whole path already exists, it is used as it is, with no directory scans.
    if (unix_path.empty() || Exists(unix_path)) return unix_path;

    // Walk the components, fixing the case of each one that does not exist.
    std::string result;
    std::size_t pos = 0;
    if (unix_path[0] == '/') {
        result = "/";
        pos = 1;
    }
    bool resolving = true;
    // The <= lets the last component after the final slash be handled; pos ends at size + 1.
    // Example: DATA\Names.TXT with data/names.txt on disk becomes data/ and then data/names.txt.
    while (pos <= unix_path.size()) {
        std::size_t slash = unix_path.find('/', pos);
        if (slash == std::string::npos) slash = unix_path.size();
        std::string component = unix_path.substr(pos, slash - pos);
        std::string next = result + component;
        // Empty, "." and ".." components are copied unchanged.
        if (resolving && !component.empty() && component != "." && component != ".." &&
            !Exists(next)) {
            std::string folded = FindFolded(result, component);
            if (folded.empty())
                resolving = false;  // nothing below a missing component exists either
            else
                next = result + folded;
        }
        result = next;
        if (slash < unix_path.size()) result += '/';
        pos = slash + 1;
    }
    return result;
}

std::FILE* OpenHostFile(const std::string& path, const char* mode) {
    return std::fopen(HostPath(path).c_str(), mode);
}

bool ReadHostFile(const std::string& path, std::string& out) {
    out.clear();
    std::FILE* f = OpenHostFile(path, "rb");
    if (f == nullptr) return false;
    // The file is read in 64 KiB chunks. A read error leaves out empty and returns false, the same
    // as a failed open.
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    if (!ok) out.clear();
    return ok;
}

bool HostDirectoryExists(const std::string& path) {
    struct stat st;
    // stat follows links, unlike Exists, so this tests the link's target.
    return ::stat(HostPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool HostFileExists(const std::string& path) {
    struct stat st;
    return ::stat(HostPath(path).c_str(), &st) == 0;
}

bool DeleteHostFile(const std::string& path) {
    return ::unlink(HostPath(path).c_str()) == 0;
}

bool ChangeHostDirectory(const std::string& path) {
    std::string p = HostPath(path);
    // "C:\T\" style roots end with a separator; chdir does not mind it.
    return ::chdir(p.c_str()) == 0;
}

bool MakeHostDirectories(const std::string& path) {
    const std::string unix_path = HostPath(path);
    // Every prefix that ends before a "/" is a directory on the way.
    for (std::size_t slash = unix_path.find('/', 1); slash != std::string::npos;
         slash = unix_path.find('/', slash + 1)) {
        const std::string above = unix_path.substr(0, slash);
        if (::mkdir(above.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    if (::mkdir(unix_path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    // EEXIST is also raised when the name is an ordinary file, so success is decided by checking
    // for a directory.
    return HostDirectoryExists(path);
}

std::string NormaliseDirectory(std::string dir) {
    // Example: "DATA" becomes "DATA\", while "C:", an empty text, and texts already ending in a
    // separator are left as they are.
    if (!dir.empty() && dir.back() != ':' && dir.back() != '\\' && dir.back() != '/') dir += '\\';
    return dir;
}
