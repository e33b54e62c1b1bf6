// The file layer: paths as the suite builds them ("DADES\CobramV",
// "AJUDA\topic.HLP", "C:\T\") made usable on Linux.
//
// A backslash is a path separator. When a path does not exist with its exact
// letter case it is looked up case-insensitively, component by component, so
// an installation copied from a case-insensitive file system works.
#pragma once

#include <cstdio>
#include <string>

// The Linux path for a suite path: "\" becomes "/", and every component that
// does not exist as written is replaced by the first directory entry that
// matches it without regard to ASCII letter case. Components that match
// nothing are kept as written (so a file about to be created gets the name
// the caller gave). Never fails.
std::string HostPath(const std::string& path);

// fopen on HostPath(path). nullptr when the file cannot be opened.
std::FILE* OpenHostFile(const std::string& path, const char* mode);

// Reads the whole file into out. False (out empty) when it cannot be read.
bool ReadHostFile(const std::string& path, std::string& out);

// True when the path names an existing directory.
bool HostDirectoryExists(const std::string& path);

// True when the path names an existing file (of any kind).
bool HostFileExists(const std::string& path);

// Deletes the file; false when it could not be deleted.
bool DeleteHostFile(const std::string& path);

// Makes the directory the current one; false when that fails.
bool ChangeHostDirectory(const std::string& path);

// Creates the directory and every missing directory above it, each for the
// user alone (mode 0700). True when the directory exists afterwards.
bool MakeHostDirectories(const std::string& path);

// The directory with a final separator, so file names can be appended: a
// backslash is added unless it is empty, a drive ("C:") or already ends in
// "\" or "/".
std::string NormaliseDirectory(std::string dir);
