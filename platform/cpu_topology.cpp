#include "platform/cpu_topology.h"

namespace Ostrel::Platform {

uint32_t CoreMaskTopology::CountCoresInProcessAffinity() const {
    uint32_t count = 0;
    for (uint32_t mask : coreMasks_) {
        count += (mask & processMask_) != 0 ? 1 : 0;
    }
    return count;
}

uint32_t CoreMaskTopology::CoreAffinityMask(uint32_t core) const {
    return core < coreMasks_.size() ? coreMasks_[core] & processMask_ : 0;
}

std::vector<uint32_t> GroupIntoCores(const std::vector<LogicalProcessor>& processors) {
    std::vector<uint64_t> keys;
    std::vector<uint32_t> masks;
    for (const LogicalProcessor& processor : processors) {
        if (processor.number >= 32) {
            continue;
        }
        size_t core = 0;
        while (core < keys.size() && keys[core] != processor.coreKey) {
            ++core;
        }
        if (core == keys.size()) {
            keys.push_back(processor.coreKey);
            masks.push_back(0);
        }
        masks[core] |= 1u << processor.number;
    }
    return masks;
}

uint32_t ApicThreadBits(uint32_t logicalPerPackage, uint32_t coresPerPackage) {
    if (coresPerPackage == 0 || logicalPerPackage <= coresPerPackage) {
        return 0;
    }
    const uint32_t threadsPerCore = logicalPerPackage / coresPerPackage;
    uint32_t bits = 0;
    while ((1u << bits) < threadsPerCore) {
        ++bits;
    }
    return bits;
}

std::unique_ptr<CpuTopology> CreateCpuTopology() {
    const uint32_t processMask = ProcessAffinityMask();
    std::vector<LogicalProcessor> processors = ReadKernelProcessors("/sys/devices/system/cpu");
    if (processors.empty()) {
        processors = ReadApicProcessors();
    }
    std::vector<uint32_t> cores = GroupIntoCores(processors);
    if (cores.empty()) {
        return std::make_unique<TrivialCpuTopology>(processMask);
    }
    return std::make_unique<CoreMaskTopology>(std::move(cores), processMask);
}

}  // namespace Ostrel::Platform
