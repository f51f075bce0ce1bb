#include "platform/process.h"

#include <windows.h>

namespace Ostrel::Platform {

size_t GetExecutablePath(char* buffer, size_t size) {
    if (size == 0) {
        return 0;
    }
    const DWORD room = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
    const DWORD length = GetModuleFileNameA(nullptr, buffer, room);
    if (length == 0) {
        buffer[0] = '\0';
        return 0;
    }
    if (length >= room) {
        // Cut to fit, and not always zero-terminated then (Windows XP leaves it open).
        buffer[room - 1] = '\0';
        return room - 1;
    }
    return length;
}

// The thread's number serves as its identifier: a handle from GetCurrentThread would be the same
// pseudo-handle on every thread.
const void* CurrentThreadId() {
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(GetCurrentThreadId()));
}

uint32_t CurrentThreadNumber() { return GetCurrentThreadId(); }

}  // namespace Ostrel::Platform
