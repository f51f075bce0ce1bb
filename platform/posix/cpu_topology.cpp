#include "platform/cpu_topology.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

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
    const uint32_t logical = multiThreaded ? (ebx >> 16) & 0xFFu : 1;
    uint32_t cores = 1;
    if (vendor == Vendor::kIntel && maxLeaf >= 4) {
        __cpuid_count(4, 0, eax, ebx, ecx, edx);
        cores = ((eax >> 26) & 0x3Fu) + 1;
    } else if (vendor == Vendor::kAmd && __get_cpuid(0x80000008u, &eax, &ebx, &ecx, &edx) != 0) {
        cores = (ecx & 0xFFu) + 1;
    }
    return ApicThreadBits(logical, cores);
}

uint8_t ReadApicId() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    __get_cpuid(1, &eax, &ebx, &ecx, &edx);
    return static_cast<uint8_t>(ebx >> 24);
}

#endif

}  // namespace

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
    const uint32_t threadBits = ReadApicThreadBits(vendor, maxLeaf);
    long configured = sysconf(_SC_NPROCESSORS_CONF);
    const uint32_t count = configured < 1 ? 1 : configured > 32 ? 32 : uint32_t(configured);
    if (count == 1) {
        processors.push_back({0, 0});
        return processors;
    }
    // Each processor answers CPUID for itself only: run on each in turn, then go back.
    const pthread_t self = pthread_self();
    cpu_set_t saved;
    CPU_ZERO(&saved);
    const bool restorable = pthread_getaffinity_np(self, sizeof saved, &saved) == 0;
    for (uint32_t number = 0; number < count; ++number) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(number, &one);
        if (pthread_setaffinity_np(self, sizeof one, &one) != 0) {
            continue;  // not ours to run on
        }
        sched_yield();
        processors.push_back({number, uint64_t{ReadApicId()} >> threadBits});
    }
    if (restorable) {
        pthread_setaffinity_np(self, sizeof saved, &saved);
    }
#endif
    return processors;
}

uint32_t ProcessAffinityMask() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) {
        return 1;
    }
    uint32_t mask = 0;
    for (uint32_t number = 0; number < 32; ++number) {
        if (CPU_ISSET(number, &set)) {
            mask |= 1u << number;
        }
    }
    return mask != 0 ? mask : 1;
}

}  // namespace Ostrel::Platform
