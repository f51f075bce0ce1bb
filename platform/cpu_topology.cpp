/*
 * Builds the list of cores as affinity masks. CreateCpuTopology asks the system for its logical
 * processors, falls back to CPUID when it gets none, and lets GroupIntoCores merge processors with
 * equal core keys into one mask per core. Both sources need only deliver keys that agree within a
 * core and differ between cores; the key values mean nothing further on. The process mask is
 * applied when a topology is queried, so CountCores still includes cores the process may not run
 * on.
 */
#include "platform/cpu_topology.h"

#include <cstdio>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

#include "platform/internal/system_primitives.h"

namespace Ostrel::Platform {
namespace {

bool ReadNumber(const std::string& path, long long& value) {
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        return false;
    }
    const bool read = std::fscanf(file, "%lld", &value) == 1;
    std::fclose(file);
    return read;
}

#if defined(__i386__) || defined(__x86_64__)

enum class Vendor { kOther, kIntel, kAmd };

// maxLeaf is written only when CPUID answers; otherwise the caller's starting value stays.
Vendor ReadVendor(unsigned& maxLeaf) {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(0, &eax, &ebx, &ecx, &edx) == 0) {
        return Vendor::kOther;
    }
    maxLeaf = eax;
    // The vendor text runs through EBX, EDX, ECX.
    if (ebx == 0x756E6547u && edx == 0x49656E69u && ecx == 0x6C65746Eu) {
        return Vendor::kIntel;  // "GenuineIntel"
    }
    if (ebx == 0x68747541u && edx == 0x69746E65u && ecx == 0x444D4163u) {
        return Vendor::kAmd;  // "AuthenticAMD"
    }
    return Vendor::kOther;
}

uint32_t ReadApicThreadBits(Vendor vendor, unsigned maxLeaf) {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    __get_cpuid(1, &eax, &ebx, &ecx, &edx);
    const bool multiThreaded = (edx >> 28) & 1u;
    // Without the multi-threading bit the count in EBX is not used and one logical processor is
    // assumed.
    const uint32_t logical = multiThreaded ? (ebx >> 16) & 0xFFu : 1;
    uint32_t cores = 1;
    if (vendor == Vendor::kIntel && maxLeaf >= 4) {
        __cpuid_count(4, 0, eax, ebx, ecx, edx);
        // Leaf 4 stores the core count less one in bits 26 to 31, so a field of 3 means 4 cores.
        cores = ((eax >> 26) & 0x3Fu) + 1;
    } else if (vendor == Vendor::kAmd && __get_cpuid(0x80000008u, &eax, &ebx, &ecx, &edx) != 0) {
        cores = (ecx & 0xFFu) + 1;
    }
    return ApicThreadBits(logical, cores);
}

uint8_t ReadApicId() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    __get_cpuid(1, &eax, &ebx, &ecx, &edx);
    // Leaf 1 holds the initial APIC id in the top byte of EBX. It belongs to the processor
    // executing the instruction, so this must run on the one being asked about.
    return static_cast<uint8_t>(ebx >> 24);
}

struct ApicVisit {
    uint32_t threadBits;
    std::vector<LogicalProcessor>& processors;
};

void AddApicProcessor(uint32_t number, void* context) {
    auto& visit = *static_cast<ApicVisit*>(context);
    // Dropping the thread bits leaves a key shared by the threads of a core: with one thread bit,
    // APIC ids 4 and 5 both give 2.
    visit.processors.push_back({number, uint64_t{ReadApicId()} >> visit.threadBits});
}

#endif

}  // namespace

uint32_t CoreMaskTopology::CountCoresInProcessAffinity() const {
    uint32_t count = 0;
    for (uint32_t mask : coreMasks_) {
        // A core counts once however many of its processors are allowed, and not at all if none
        // is.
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
        // Shifting a 32-bit value by 32 or more is undefined, so such processors must be skipped
        // before the mask is built.
        if (processor.number >= 32) {
            continue;
        }
        size_t core = 0;
        // keys and masks run in parallel, one entry per core. Processors 0 to 3 with keys 7, 9, 7,
        // 9 give the masks 0x5 and 0xA.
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
    // Also keeps a core count of zero away from the division below.
    if (coresPerPackage == 0 || logicalPerPackage <= coresPerPackage) {
        return 0;
    }
    const uint32_t threadsPerCore = logicalPerPackage / coresPerPackage;
    uint32_t bits = 0;
    // Rounds up to whole bits: 16 logical processors on 8 cores are 2 threads each and need 1 bit,
    // while 3 threads per core would need 2.
    while ((1u << bits) < threadsPerCore) {
        ++bits;
    }
    return bits;
}

std::vector<LogicalProcessor> ReadKernelProcessors(const std::string& cpuRoot) {
    std::vector<LogicalProcessor> processors;
    for (uint32_t number = 0; number < 32; ++number) {
        const std::string topology = cpuRoot + "/cpu" + std::to_string(number) + "/topology/";
        long long package = 0;
        long long core = 0;
        if (!ReadNumber(topology + "core_id", core)) {
            continue;  // absent or offline
        }
        if (!ReadNumber(topology + "physical_package_id", package)) {
            package = 0;
        }
        // The package sits in the high half because core ids can repeat between packages: package
        // 1, core 2 gives 0x100000002. The cast to 32 bits keeps a negative core id from spilling
        // into the package half.
        const uint64_t key = (static_cast<uint64_t>(package) << 32) | static_cast<uint32_t>(core);
        processors.push_back({number, key});
    }
    return processors;
}

std::vector<LogicalProcessor> ReadApicProcessors() {
    std::vector<LogicalProcessor> processors;
#if defined(__i386__) || defined(__x86_64__)
    unsigned maxLeaf = 0;
    const Vendor vendor = ReadVendor(maxLeaf);
    if (vendor == Vendor::kOther) {
        return processors;
    }
    const uint32_t count = Internal::CountSystemProcessors();
    // A single processor needs no visit; any key will do, as there is nothing to tell it apart
    // from.
    if (count <= 1) {
        processors.push_back({0, 0});
        return processors;
    }
    // Each processor answers CPUID for itself only.
    ApicVisit visit{ReadApicThreadBits(vendor, maxLeaf), processors};
    Internal::VisitEachProcessor(count, &AddApicProcessor, &visit);
#endif
    return processors;
}

std::unique_ptr<CpuTopology> CreateCpuTopology() {
    const uint32_t processMask = ProcessAffinityMask();
    std::vector<LogicalProcessor> processors = Internal::ReadSystemProcessors();
    if (processors.empty()) {
        processors = ReadApicProcessors();
    }
    std::vector<uint32_t> cores = GroupIntoCores(processors);
    // Grouping can come out empty even from a filled list, if every processor is numbered 32 or
    // more, so the cores are tested here and not the processors.
    if (cores.empty()) {
        return std::make_unique<TrivialCpuTopology>(processMask);
    }
    return std::make_unique<CoreMaskTopology>(std::move(cores), processMask);
}

}  // namespace Ostrel::Platform
