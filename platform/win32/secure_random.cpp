/*
 * Fills a buffer with random bytes from the system's preferred generator, giving up at the first
 * failed call.
 */
#include <windows.h>
// bcrypt.h needs the types of windows.h first.
#include <bcrypt.h>

#include <cstdint>

#include "platform/internal/system_primitives.h"

namespace Ostrel::Platform::Internal {

bool FillFromSystemRandom(void* buffer, size_t size) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (size > 0) {
        // The call takes a 32-bit count: 0x10000001 bytes take two passes, the second for one
        // byte.
        const ULONG chunk = size > 0x10000000u ? 0x10000000u : static_cast<ULONG>(size);
        if (!BCRYPT_SUCCESS(
                BCryptGenRandom(nullptr, bytes, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
            return false;
        }
        bytes += chunk;
        size -= chunk;
    }
    return true;
}

}  // namespace Ostrel::Platform::Internal
