#include "platform/secure_random.h"

#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

namespace Ostrel::Platform {
namespace {

bool FillFromKernel(void* buffer, size_t size) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (size > 0) {
        const ssize_t got = getrandom(bytes, size, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

std::atomic<SecureRandomSource>& Source() {
    static std::atomic<SecureRandomSource> source{&FillFromKernel};
    return source;
}

}  // namespace

bool FillSecureRandom(void* buffer, size_t size) {
    return Source().load(std::memory_order_acquire)(buffer, size);
}

SecureRandomSource SetSecureRandomSourceForTesting(SecureRandomSource source) {
    return Source().exchange(source != nullptr ? source : &FillFromKernel,
                             std::memory_order_acq_rel);
}

}  // namespace Ostrel::Platform
