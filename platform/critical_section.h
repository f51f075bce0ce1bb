#pragma once

#if !defined(_WIN32)
#include <pthread.h>
#endif

namespace Ostrel::Platform {

// A re-entrant lock: the thread that holds it may enter it again (a log target may detach itself
// while the logger lock is held by the same thread).
class CriticalSection {
public:
    CriticalSection();
    ~CriticalSection();
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter();
    void Leave();

private:
#if defined(_WIN32)
    alignas(8) unsigned char storage_[40];
#else
    pthread_mutex_t mutex_;
#endif
};

// Holds a CriticalSection for the lifetime of the scope.
class CriticalSectionLock {
public:
    explicit CriticalSectionLock(CriticalSection& section) : section_(section) { section_.Enter(); }
    ~CriticalSectionLock() { section_.Leave(); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

private:
    CriticalSection& section_;
};

}  // namespace Ostrel::Platform
