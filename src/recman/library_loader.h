// Loading a shared library the record engine uses only when a storage needs
// it, and finding its functions.
#pragma once

#include <dlfcn.h>

#include <string>

// The library of that soname, loaded with its symbols kept to itself;
// nullptr when it cannot be, with failure "cannot load <soname>: <why>".
inline void* LoadSharedLibrary(const char* soname, std::string& failure) {
    void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = ::dlerror();
        failure = std::string("cannot load ") + soname + ": " + (why != nullptr ? why : "?");
    }
    return library;
}

// Sets function to the library's function of that name; when it has none,
// names it in missing (the first one missing only).
template <typename Function>
void FindFunction(void* library, const char* name, Function& function, std::string& missing) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    if (function == nullptr && missing.empty()) missing = name;
}
