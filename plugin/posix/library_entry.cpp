// The plugin library's load and unload routines on ELF systems, the counterpart of DllMain
// (plugin/win32/dll_main.cpp). dlopen runs the constructor before it returns the handle, and the
// last dlclose runs the destructor, after the host's ShutdownPlugin; a library still loaded at
// exit runs it then.

#include "plugin/plugin_library.h"

namespace {

__attribute__((constructor)) void LoadPluginLibrary() { Ostrel::InitPluginLibrary(); }

__attribute__((destructor)) void UnloadPluginLibrary() { Ostrel::ShutdownPluginLibrary(); }

}  // namespace
