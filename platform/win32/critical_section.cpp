/*
 * Runs a Windows CRITICAL_SECTION inside the object's own storage. It is re-entrant: each Enter by
 * the owning thread needs its own Leave.
 */
#include "platform/critical_section.h"

#include <windows.h>

namespace Ostrel::Platform {
namespace {

static_assert(sizeof(CRITICAL_SECTION) <= 40 && alignof(CRITICAL_SECTION) <= 8,
              "the storage in critical_section.h holds a CRITICAL_SECTION");

// Views the raw bytes as the Windows type, which must stay at the address where it was
// initialised.
CRITICAL_SECTION* Section(unsigned char* storage) {
    return reinterpret_cast<CRITICAL_SECTION*>(storage);
}

}  // namespace

CriticalSection::CriticalSection() { InitializeCriticalSection(Section(storage_)); }

CriticalSection::~CriticalSection() { DeleteCriticalSection(Section(storage_)); }

void CriticalSection::Enter() { EnterCriticalSection(Section(storage_)); }

void CriticalSection::Leave() { LeaveCriticalSection(Section(storage_)); }

}  // namespace Ostrel::Platform
