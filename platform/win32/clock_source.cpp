/*
 * Supplies the Windows readings that the shared clock code uses when no provider is accepted.
 */
#include "platform/clock_source.h"

#include <windows.h>

namespace Ostrel::Platform {

int64_t SystemPerformanceCounter() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

// Fixed from system start, so SystemSteadyNanoseconds can pair it with a counter value read just
// before.
int64_t SystemPerformanceFrequency() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

LocalTime SystemLocalTime() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return LocalTime{now.wYear,   now.wMonth,  now.wDay,         now.wHour,
                     now.wMinute, now.wSecond, now.wMilliseconds};
}

}  // namespace Ostrel::Platform
