/*
 * Asks the kernel for the executable's path and the thread library for the calling thread's
 * identity.
 */
#include "platform/process.h"

#include <pthread.h>
#include <unistd.h>

namespace Ostrel::Platform {

size_t GetExecutablePath(char* buffer, size_t size) {
    if (size == 0) {
        return 0;
    }
    // readlink adds no terminator, so one byte is held back; a longer path is cut to size - 1
    // characters.
    const ssize_t length = readlink("/proc/self/exe", buffer, size - 1);
    if (length < 0) {
        buffer[0] = '\0';
        return 0;
    }
    buffer[length] = '\0';
    return static_cast<size_t>(length);
}

const void* CurrentThreadId() { return reinterpret_cast<const void*>(pthread_self()); }

uint32_t CurrentThreadNumber() { return static_cast<uint32_t>(gettid()); }

}  // namespace Ostrel::Platform
