#pragma once

#include "platform/cpu_topology.h"

namespace Ostrel {

// The process-wide owner of what the library learns about the machine when it loads.
// InitSystemInfo builds the CPU topology (again after a shutdown); ShutdownSystemInfo deletes it.
void InitSystemInfo();
void ShutdownSystemInfo();

// The topology built by InitSystemInfo; null before it and after ShutdownSystemInfo.
const Platform::CpuTopology* SystemCpuTopology();

}  // namespace Ostrel
