/*
 * Wraps a recursive pthread mutex: the owning thread may enter again, and must leave once for each
 * enter.
 */
#include "platform/critical_section.h"

namespace Ostrel::Platform {

CriticalSection::CriticalSection() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex_, &attributes);
    // The mutex keeps its type; the attributes matter only during initialisation.
    pthread_mutexattr_destroy(&attributes);
}

CriticalSection::~CriticalSection() { pthread_mutex_destroy(&mutex_); }

void CriticalSection::Enter() { pthread_mutex_lock(&mutex_); }

void CriticalSection::Leave() { pthread_mutex_unlock(&mutex_); }

}  // namespace Ostrel::Platform
