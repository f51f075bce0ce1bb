#include "platform/system_uuid.h"

#include "platform/secure_random.h"

namespace Ostrel::Platform {

UuidCreateStatus CreateSystemUuid(uint8_t (&uuid)[16]) {
    if (!FillSecureRandom(uuid, sizeof uuid)) {
        return UuidCreateStatus::kFailed;
    }
    uuid[7] = static_cast<uint8_t>((uuid[7] & 0x0F) | 0x40);  // version 4, in the third field
    uuid[8] = static_cast<uint8_t>((uuid[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return UuidCreateStatus::kSuccess;
}

}  // namespace Ostrel::Platform
