#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What the library knows of the processor's cores. Affinity masks are 32-bit, as on the 32-bit
// Windows target: processors past the 32nd are not seen.

namespace Ostrel::Platform {

class CpuTopology {
public:
    virtual ~CpuTopology() = default;

    // Only the topology that knows nothing answers this one (1); the others report 0.
    virtual uint32_t CountProcessorPackages() const = 0;
    // The cores with at least one logical processor in the process affinity mask.
    virtual uint32_t CountCoresInProcessAffinity() const = 0;
    // The distinct cores over every logical processor the object knows.
    virtual uint32_t CountCores() const = 0;
    // The logical processors of the core-th core, limited to the process affinity mask; 0 when
    // there is no such core.
    virtual uint32_t CoreAffinityMask(uint32_t core) const = 0;
};

// Cores given as the masks of their logical processors.
class CoreMaskTopology final : public CpuTopology {
public:
    CoreMaskTopology(std::vector<uint32_t> coreMasks, uint32_t processMask)
        : coreMasks_(std::move(coreMasks)), processMask_(processMask) {}

    uint32_t CountProcessorPackages() const override { return 0; }
    uint32_t CountCoresInProcessAffinity() const override;
    uint32_t CountCores() const override { return static_cast<uint32_t>(coreMasks_.size()); }
    uint32_t CoreAffinityMask(uint32_t core) const override;

private:
    std::vector<uint32_t> coreMasks_;
    uint32_t processMask_;
};

// For a system that tells nothing: one of everything, every core the whole process mask.
class TrivialCpuTopology final : public CpuTopology {
public:
    explicit TrivialCpuTopology(uint32_t processMask) : processMask_(processMask) {}

    uint32_t CountProcessorPackages() const override { return 1; }
    uint32_t CountCoresInProcessAffinity() const override { return 1; }
    uint32_t CountCores() const override { return 1; }
    uint32_t CoreAffinityMask(uint32_t) const override { return processMask_; }

private:
    uint32_t processMask_;
};

// One logical processor: its number (its bit in affinity masks) and a key that is the same for
// every logical processor of one core.
struct LogicalProcessor {
    uint32_t number;
    uint64_t coreKey;
};

// The mask of each core, in the order the cores first appear; processors numbered 32 or more
// are left out.
std::vector<uint32_t> GroupIntoCores(const std::vector<LogicalProcessor>& processors);

// The low APIC id bits that number the threads of one core, from the logical processors and
// the cores one package holds (as CPUID reports them).
uint32_t ApicThreadBits(uint32_t logicalPerPackage, uint32_t coresPerPackage);

// The logical processors a Linux kernel describes under cpuRoot (normally
// "/sys/devices/system/cpu"), keyed by package and core; empty when it describes none.
std::vector<LogicalProcessor> ReadKernelProcessors(const std::string& cpuRoot);

// The logical processors keyed by their APIC ids from CPUID, read on each processor in turn;
// empty where CPUID is missing or names neither "GenuineIntel" nor "AuthenticAMD".
std::vector<LogicalProcessor> ReadApicProcessors();

// The low 32 bits of the process affinity mask.
uint32_t ProcessAffinityMask();

// The first topology the system offers: its own description of the cores (the kernel's on Linux,
// GetLogicalProcessorInformation's on Windows), else CPUID's, else trivial.
std::unique_ptr<CpuTopology> CreateCpuTopology();

}  // namespace Ostrel::Platform
