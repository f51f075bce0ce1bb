#pragma once

#if !defined(_WIN32)
#include <pthread.h>
#endif

namespace Ostrel::Platform {

// A plain (not re-entrant) lock that is ready before any constructor runs, for globals that code
// running during static initialisation may lock. std::mutex is not: its constructor is not
// constexpr with mingw's posix threads.
class StaticLock {
public:
    constexpr StaticLock() = default;
    StaticLock(const StaticLock&) = delete;
    StaticLock& operator=(const StaticLock&) = delete;

    void Lock();
    void Unlock();

private:
#if defined(_WIN32)
    void* slimLock_ = nullptr;  // an SRWLOCK, which SRWLOCK_INIT zeroes
#else
    pthread_mutex_t mutex_ = PTHREAD_MUTEX_INITIALIZER;
#endif
};

// Holds a StaticLock for the lifetime of the scope.
class StaticLockGuard {
public:
    explicit StaticLockGuard(StaticLock& lock) : lock_(lock) { lock_.Lock(); }
    ~StaticLockGuard() { lock_.Unlock(); }
    StaticLockGuard(const StaticLockGuard&) = delete;
    StaticLockGuard& operator=(const StaticLockGuard&) = delete;

private:
    StaticLock& lock_;
};

}  // namespace Ostrel::Platform
