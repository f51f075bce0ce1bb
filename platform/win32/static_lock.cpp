/*
 * Implements an exclusive, non-recursive lock by treating slimLock_ as a Windows SRWLOCK, to be
 * released by the thread that took it.
 */
#include "platform/static_lock.h"

#include <windows.h>

namespace Ostrel::Platform {

static_assert(sizeof(SRWLOCK) == sizeof(void*));

void StaticLock::Lock() { AcquireSRWLockExclusive(reinterpret_cast<SRWLOCK*>(&slimLock_)); }

void StaticLock::Unlock() { ReleaseSRWLockExclusive(reinterpret_cast<SRWLOCK*>(&slimLock_)); }

}  // namespace Ostrel::Platform
