#include <windows.h>

#include <cstring>

#include "platform/internal/system_primitives.h"

namespace Ostrel::Platform::Internal {
namespace {

template <typename Function>
bool Resolve(HMODULE library, const char* name, Function& function) {
    FARPROC address = GetProcAddress(library, name);
    if (address == nullptr) {
        return false;
    }
    function = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
    return true;
}

}  // namespace

bool LoadSystemEventTraceFunctions(EventTraceFunctions& functions) {
    // By its full path in the system folder: a file of that name beside the host's program or
    // in its working folder must never be loaded in its place.
    static const char kName[] = "\\Advapi32.dll";
    char path[MAX_PATH];
    const UINT folder = GetSystemDirectoryA(path, MAX_PATH);
    if (folder == 0 || folder + sizeof kName > MAX_PATH) {
        return false;
    }
    std::memcpy(path + folder, kName, sizeof kName);
    HMODULE library = LoadLibraryA(path);
    if (library == nullptr) {
        return false;
    }
    EventTraceFunctions found{};
    if (!Resolve(library, "EventRegister", found.registerProvider) ||
        !Resolve(library, "EventWrite", found.write) ||
        !Resolve(library, "EventUnregister", found.unregisterProvider)) {
        FreeLibrary(library);
        return false;
    }
    functions = found;  // the library stays loaded for them
    return true;
}

}  // namespace Ostrel::Platform::Internal
