#pragma once

#include <cstddef>
#include <cstdint>

namespace Ostrel::Platform {

// Writes the zero-terminated path of the process's executable into the buffer (at most size - 1
// characters; GetModuleFileNameA(NULL) on Windows) and returns its length, 0 when it is unknown.
size_t GetExecutablePath(char* buffer, size_t size);

// The file-name part of a path: the text after its last directory separator.
const char* FileNamePart(const char* path);

// An identifier of the calling thread, printed with "%p" in log lines.
const void* CurrentThreadId();

// The system's number for the calling thread (GetCurrentThreadId on Windows, gettid on Linux).
uint32_t CurrentThreadNumber();

}  // namespace Ostrel::Platform
