#include "common/seeded_hash.h"

#include <chrono>
#include <cstring>

#include "platform/secure_random.h"

namespace Ostrel {
namespace {

// A 64-bit avalanche step: every input bit reaches every output bit.
uint64_t Mix(uint64_t value) {
    value ^= value >> 33;
    value *= 0xFF51AFD7ED558CCDu;
    value ^= value >> 33;
    value *= 0xC4CEB9FE1A85EC53u;
    value ^= value >> 33;
    return value;
}

uint64_t DrawKey() {
    uint64_t key = 0;
    if (!Platform::FillSecureRandom(&key, sizeof key)) {
        // Without the system's source, what differs between processes still keeps the key
        // from being known in advance.
        static int anchor = 0;
        key =
            Mix(reinterpret_cast<uintptr_t>(&anchor) ^
                static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    }
    return key;
}

uint64_t Key() {
    static const uint64_t key = DrawKey();
    return key;
}

}  // namespace

uint64_t SeededHash(const char* bytes, size_t length) {
    uint64_t hash = Key() ^ (static_cast<uint64_t>(length) * 0x9E3779B97F4A7C15u);
    for (; length >= 8; bytes += 8, length -= 8) {
        uint64_t chunk = 0;
        std::memcpy(&chunk, bytes, 8);
        hash = Mix(hash ^ chunk);
    }
    uint64_t tail = 0;
    std::memcpy(&tail, bytes, length);
    return Mix(hash ^ tail ^ Key());
}

}  // namespace Ostrel
