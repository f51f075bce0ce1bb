/*
 * Wraps the Windows performance counter and local time; a tick difference becomes seconds only
 * when divided by the frequency.
 */
#include "platform/clock.h"

#include <windows.h>

namespace Ostrel::Platform {

int64_t PerformanceCounter() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

int64_t PerformanceFrequency() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

LocalTime CurrentLocalTime() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    // The unsigned 16-bit SYSTEMTIME fields all fit int32_t, so the braces accept them uncast.
    return LocalTime{now.wYear,   now.wMonth,  now.wDay,         now.wHour,
                     now.wMinute, now.wSecond, now.wMilliseconds};
}

}  // namespace Ostrel::Platform
