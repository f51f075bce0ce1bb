#include "binding/types/static_type.h"

#include <cstdlib>
#include <mutex>
#include <new>

#include "common/memory.h"

namespace Ostrel::Internal {
namespace {

// Every id handed out, with the name it went to. Entries live as long as the library.
struct IdClaim {
    uint32_t id;
    const char* name;
    IdClaim* next;
};

std::mutex gClaimMutex;
IdClaim* gClaims = nullptr;

const IdClaim* FindClaim(uint32_t id) {
    for (const IdClaim* claim = gClaims; claim != nullptr; claim = claim->next) {
        if (claim->id == id) {
            return claim;
        }
    }
    return nullptr;
}

}  // namespace

uint32_t ClaimStaticTypeId(uint32_t proposed, const char* qualifiedName) {
    std::lock_guard<std::mutex> lock(gClaimMutex);
    uint32_t id = proposed;
    // Each type claims once, so a taken id always belongs to another type, even one spelled
    // the same (types of anonymous namespaces in two units).
    while (FindClaim(id) != nullptr) {
        ++id;
    }
    void* block = MemAlloc(sizeof(IdClaim));
    if (block == nullptr) {
        std::abort();
    }
    gClaims = new (block) IdClaim{id, qualifiedName, gClaims};
    return id;
}

void ReleaseStaticTypeIdClaims() {
    std::lock_guard<std::mutex> lock(gClaimMutex);
    while (gClaims != nullptr) {
        IdClaim* next = gClaims->next;
        MemFree(gClaims);
        gClaims = next;
    }
}

const StaticTypeRecord* BuildIdFormRecord(StaticTypeRecord& record, uint32_t id) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    record.id = id;
    record.text[0] = '#';
    for (int i = 0; i < 8; ++i) {
        record.text[1 + i] = kDigits[(id >> (28 - 4 * i)) & 0xFu];
    }
    record.text[9] = '\0';
    record.name = record.text;
    return &record;
}

const StaticTypeRecord* BuildFullFormRecord(StaticTypeRecord& record, uint32_t id,
                                            const char* name) {
    record.id = id;
    record.name = name;
    return &record;
}

}  // namespace Ostrel::Internal
