#include "common/system_info.h"

namespace Ostrel {
namespace {

// A plain pointer, not an owner with a destructor: the library's unload deletes the object, and
// at process exit that runs after the static destructors.
Platform::CpuTopology* gTopology = nullptr;

}  // namespace

void InitSystemInfo() {
    if (gTopology == nullptr) {
        gTopology = Platform::CreateCpuTopology().release();
    }
}

void ShutdownSystemInfo() {
    delete gTopology;
    gTopology = nullptr;
}

const Platform::CpuTopology* SystemCpuTopology() { return gTopology; }

}  // namespace Ostrel
