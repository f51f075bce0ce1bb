/*
 * Sends requests for random bytes through one atomic function pointer, by default the system
 * source, which tests can exchange.
 */
#include "platform/secure_random.h"

#include <atomic>

#include "platform/internal/system_primitives.h"

namespace Ostrel::Platform {
namespace {

std::atomic<SecureRandomSource>& Source() {
    static std::atomic<SecureRandomSource> source{&Internal::FillFromSystemRandom};
    return source;
}

}  // namespace

bool FillSecureRandom(void* buffer, size_t size) {
    return Source().load(std::memory_order_acquire)(buffer, size);
}

// A caller already inside the old source finishes there; the exchange affects only later loads of
// the pointer.
SecureRandomSource SetSecureRandomSourceForTesting(SecureRandomSource source) {
    return Source().exchange(source != nullptr ? source : &Internal::FillFromSystemRandom,
                             std::memory_order_acq_rel);
}

}  // namespace Ostrel::Platform
