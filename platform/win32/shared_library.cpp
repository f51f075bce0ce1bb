#include "platform/shared_library.h"

#include <windows.h>

namespace Ostrel::Platform {
namespace {

// The loader reads "/" in a path only sometimes: a library's own folder is searched for its
// dependencies, and a module found by its path, only when the path is written with "\".
std::string WindowsPath(const char* path) {
    std::string converted = path;
    for (char& c : converted) {
        if (c == '/') {
            c = '\\';
        }
    }
    return converted;
}

std::string LastError(const char* path) {
    const DWORD code = GetLastError();
    char text[512] = {};
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, text, sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' ||
                          text[length - 1] == ' ' || text[length - 1] == '.')) {
        --length;
    }
    // The system's text names no file: say which one.
    std::string message = std::string(path) + ": ";
    message += length > 0 ? std::string(text, length) : "error";
    return message + " (" + std::to_string(code) + ")";
}

template <typename Pointer>
void* SymbolAddress(Pointer address) {
    return reinterpret_cast<void*>(address);
}

}  // namespace

void* OpenSharedLibrary(const char* path, std::string& error) {
    HMODULE library =
        LoadLibraryExA(WindowsPath(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (library == nullptr) {
        error = LastError(path);
    }
    return library;
}

void* FindSharedLibrarySymbol(void* library, const char* name) {
    return SymbolAddress(GetProcAddress(static_cast<HMODULE>(library), name));
}

bool CloseSharedLibrary(void* library, std::string& error) {
    if (FreeLibrary(static_cast<HMODULE>(library)) == 0) {
        error = LastError("FreeLibrary");
        return false;
    }
    return true;
}

bool IsSharedLibraryLoaded(const char* path) {
    HMODULE module = nullptr;
    return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              WindowsPath(path).c_str(), &module) != 0;
}

void* FindMainProgramSymbol(const char* name) {
    // A program exports it with __declspec(dllexport), as a DLL would.
    return SymbolAddress(GetProcAddress(GetModuleHandleA(nullptr), name));
}

}  // namespace Ostrel::Platform
