#include "platform/shared_library.h"

#include <dlfcn.h>

namespace Ostrel::Platform {
namespace {

std::string LastError() {
    const char* text = dlerror();
    return text != nullptr ? text : "unknown error";
}

}  // namespace

void* OpenSharedLibrary(const char* path, std::string& error) {
    // Local binding keeps one plugin's symbols from resolving another's.
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        error = LastError();
    }
    return library;
}

void* FindSharedLibrarySymbol(void* library, const char* name) { return dlsym(library, name); }

bool CloseSharedLibrary(void* library, std::string& error) {
    if (dlclose(library) != 0) {
        error = LastError();
        return false;
    }
    return true;
}

bool IsSharedLibraryLoaded(const char* path) {
    void* library = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) {
        return false;
    }
    // NOLOAD took a reference of its own.
    dlclose(library);
    return true;
}

void* FindMainProgramSymbol(const char* name) {
    // The main program's handle needs no close: it is never unloaded.
    void* program = dlopen(nullptr, RTLD_NOW);
    return program != nullptr ? dlsym(program, name) : nullptr;
}

}  // namespace Ostrel::Platform
