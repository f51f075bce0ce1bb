#include "platform/process_memory.h"

#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

namespace Ostrel::Platform {

uint64_t ResidentBytes() {
    // The K32 name lives in kernel32 itself, so no psapi.dll is needed.
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) {
        return 0;
    }
    return counters.WorkingSetSize;
}

}  // namespace Ostrel::Platform
