/*
 * Takes UUID bytes from the system and prints them in memory order: leading bytes 78 56 34 12 come
 * out as "78563412", where the registry form of a GUID shows 12345678.
 */
#include "common/uuid.h"

#include "common/assertion.h"
#include "common/format.h"
#include "platform/system_uuid.h"

namespace Ostrel {

Uuid CreateUuid() {
    Uuid uuid{};
    if (Platform::CreateSystemUuid(uuid.bytes) != Platform::UuidCreateStatus::kSuccess) {
        FatalFault(kFaultUuidCreate);
    }
    return uuid;
}

std::string UuidToString(const Uuid& uuid) {
    const uint8_t* b = uuid.bytes;
    return Format("%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
}

}  // namespace Ostrel
