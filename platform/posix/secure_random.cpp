/*
 * Fills a buffer from getrandom, looping until no bytes are left to fetch.
 */
#include <sys/random.h>

#include <cerrno>
#include <cstdint>

#include "platform/internal/system_primitives.h"

namespace Ostrel::Platform::Internal {

bool FillFromSystemRandom(void* buffer, size_t size) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (size > 0) {
        const ssize_t got = getrandom(bytes, size, 0);
        if (got < 0) {
            // A signal interrupted the call before it delivered anything, so the same request is
            // repeated.
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // A call may deliver fewer bytes than asked; the next continues behind them.
        bytes += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

}  // namespace Ostrel::Platform::Internal
