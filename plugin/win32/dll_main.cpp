// The plugin library's Windows entry function. Kept apart from the runtime's headers: the
// Windows headers define macros (Yield among them) that clash with AppModule's names.

#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
    // The plugin starts no threads and keeps no per-thread state.
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}
