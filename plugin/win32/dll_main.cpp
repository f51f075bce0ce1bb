// The plugin library's Windows entry function. Kept apart from the runtime's headers: the
// Windows headers define macros (Yield among them) that clash with AppModule's names.

#include <windows.h>

#include "plugin/plugin_library.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    // The plugin starts no threads and keeps no per-thread state.
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        Ostrel::InitPluginLibrary();
    } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        // FreeLibrary. At process exit (reserved set) the other threads are gone mid-call and
        // the system reclaims everything, so nothing is released then.
        Ostrel::ShutdownPluginLibrary();
    }
    return TRUE;
}
