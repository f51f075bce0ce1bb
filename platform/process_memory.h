#pragma once

#include <cstdint>

namespace Ostrel::Platform {

// The bytes of the calling process's memory resident now (its working set on Windows, through
// K32GetProcessMemoryInfo); 0 when the system does not say.
[[nodiscard]] uint64_t ResidentBytes();

}  // namespace Ostrel::Platform
