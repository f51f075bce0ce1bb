/*
 * Forwards to the pthread mutex that the header initialises statically.
 */
#include "platform/static_lock.h"

namespace Ostrel::Platform {

void StaticLock::Lock() { pthread_mutex_lock(&mutex_); }

void StaticLock::Unlock() { pthread_mutex_unlock(&mutex_); }

}  // namespace Ostrel::Platform
