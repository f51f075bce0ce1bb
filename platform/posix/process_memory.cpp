#include "platform/process_memory.h"

#include <unistd.h>

#include <cstdio>

namespace Ostrel::Platform {

uint64_t ResidentBytes() {
    // The second number of statm is the resident size in pages.
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    if (file == nullptr) {
        return 0;
    }
    unsigned long long total = 0;
    unsigned long long resident = 0;
    const int read = std::fscanf(file, "%llu %llu", &total, &resident);
    std::fclose(file);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (read != 2 || pageSize <= 0) {
        return 0;
    }
    return resident * static_cast<uint64_t>(pageSize);
}

}  // namespace Ostrel::Platform
