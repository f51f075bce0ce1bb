#pragma once

#include <string>

namespace Ostrel::Platform {

// Libraries loaded at run time by path (dlopen on POSIX, LoadLibrary on Windows). Handles are
// the system's own, opaque to the caller; a handle is used by one owner and closed once.

// Null when the system refuses; error then holds its reason.
[[nodiscard]] void* OpenSharedLibrary(const char* path, std::string& error);
// The address of an exported symbol, or null.
[[nodiscard]] void* FindSharedLibrarySymbol(void* library, const char* name);
// False (with the reason in error) when the system refuses.
bool CloseSharedLibrary(void* library, std::string& error);
// Whether the library at path is mapped into the process, without loading it.
[[nodiscard]] bool IsSharedLibraryLoaded(const char* path);

// A symbol that the main program itself exports, or null. A library reads through this what
// the process that loaded it chose to offer (see ClockProvider in platform/clock_source.h).
[[nodiscard]] void* FindMainProgramSymbol(const char* name);

}  // namespace Ostrel::Platform
