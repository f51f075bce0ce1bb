#pragma once

#include <cstdint>
#include <string>

namespace Ostrel {

// 16 bytes as UuidCreate fills them: a 32-bit and two 16-bit fields in little-endian order,
// then 8 bytes.
struct Uuid {
    uint8_t bytes[16];

    friend bool operator==(const Uuid&, const Uuid&) = default;
};

// A new random UUID. A system that cannot make one, or makes one that is unique only on this
// computer, is a fatal fault ("KSQ-8B4DC795"): the process is reported and aborted.
Uuid CreateUuid();

// The bytes in memory order as lower-case hexadecimal pairs grouped 8-4-4-4-12, so the first
// three groups show the little-endian fields byte-reversed against the registry form of a GUID.
std::string UuidToString(const Uuid& uuid);

}  // namespace Ostrel
