#pragma once

// What a plugin library holds from its load to its unload, beyond the plugin object: the core
// tables (common/library_globals.h), the claims of static type ids and the value pool's tables.
// The library's entry routine calls InitPluginLibrary when the library is loaded, before the host
// calls in, and ShutdownPluginLibrary when it is unloaded (plugin/posix/library_entry.cpp,
// plugin/win32/dll_main.cpp). By then ShutdownPlugin destroyed the plugin object, and with it
// every tree and registry; the static type records go away with the library's image. The
// library's static destructors may run before or after (dlclose and process exit differ): none
// of them holds a tree or claims an id, and the core tables outlive them.
//
// No includes: the Windows entry function includes this beside <windows.h>.

namespace Ostrel {

void InitPluginLibrary();
// Releases in reverse order of creation. The pool keeps its tables while a tree holds pages.
void ShutdownPluginLibrary();

}  // namespace Ostrel
