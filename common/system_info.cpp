#include "common/system_info.h"

#include <memory>

namespace Ostrel {
namespace {

std::unique_ptr<Platform::CpuTopology>& Topology() {
    static std::unique_ptr<Platform::CpuTopology> topology;
    return topology;
}

}  // namespace

void InitSystemInfo() {
    if (Topology() == nullptr) {
        Topology() = Platform::CreateCpuTopology();
    }
}

void ShutdownSystemInfo() { Topology().reset(); }

const Platform::CpuTopology* SystemCpuTopology() { return Topology().get(); }

}  // namespace Ostrel
