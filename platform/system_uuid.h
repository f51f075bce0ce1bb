#pragma once

#include <cstdint>

namespace Ostrel::Platform {

// What UuidCreate reports; a UUID unique only on this computer is not a success.
enum class UuidCreateStatus : uint8_t { kSuccess, kLocalOnly, kFailed };

// Fills the 16 bytes with a random RFC 4122 version-4 UUID in the Windows field layout: a
// 32-bit and two 16-bit fields in little-endian order, then 8 bytes. So the version is the high
// nibble of byte 7 and the variant the two high bits of byte 8. The bytes come from
// FillSecureRandom; when it fails the status is kFailed.
[[nodiscard]] UuidCreateStatus CreateSystemUuid(uint8_t (&uuid)[16]);

}  // namespace Ostrel::Platform
