/*
 * Describes the logical processors through Windows' affinity masks and, where the system offers
 * it, its processor information call. Visiting widens the process's affinity, pins the calling
 * thread to each processor in turn, and then undoes both changes.
 */
#include "platform/cpu_topology.h"

#include <windows.h>

#include "platform/internal/system_primitives.h"

namespace Ostrel::Platform {
namespace {

using GetLogicalProcessorInformationFunction =
    BOOL(WINAPI*)(PSYSTEM_LOGICAL_PROCESSOR_INFORMATION buffer, PDWORD length);

bool ReadAffinityMasks(DWORD_PTR& process, DWORD_PTR& system) {
    return GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0;
}

}  // namespace

namespace Internal {

std::vector<LogicalProcessor> ReadSystemProcessors() {
    std::vector<LogicalProcessor> processors;
    // Looked up at run time: older systems lack it, and then CPUID is asked instead.
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    FARPROC address =
        kernel != nullptr ? GetProcAddress(kernel, "GetLogicalProcessorInformation") : nullptr;
    // An empty result tells the caller that the system gave no description.
    if (address == nullptr) {
        return processors;
    }
    auto query = reinterpret_cast<GetLogicalProcessorInformationFunction>(
        reinterpret_cast<void (*)()>(address));
    // With no room offered, the first call fails and stores the number of bytes needed.
    DWORD length = 0;
    std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> records;
    // The size asked for can grow between the two calls when processors come online.
    while (!query(records.data(), &length)) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
            return processors;
        }
        // One record more than needed leaves slack for growth: with 32-byte records, 128 bytes
        // needed become 5 records and 160 bytes offered.
        records.resize(length / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION) + 1);
        length = static_cast<DWORD>(records.size() * sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION));
    }
    // On success length holds the bytes really written, so this drops the spare records.
    records.resize(length / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION));
    // A running index over the core records, shared by the processors of one core: masks 0x3 and
    // 0xC give {0,0}, {1,0}, {2,1}, {3,1}.
    uint64_t core = 0;
    for (const SYSTEM_LOGICAL_PROCESSOR_INFORMATION& record : records) {
        if (record.Relationship != RelationProcessorCore) {
            continue;
        }
        for (uint32_t number = 0; number < 32 && number < sizeof(ULONG_PTR) * 8; ++number) {
            if ((record.ProcessorMask >> number) & 1u) {
                processors.push_back({number, core});
            }
        }
        ++core;
    }
    return processors;
}

uint32_t CountSystemProcessors() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (!ReadAffinityMasks(process, system)) {
        return 1;
    }
    uint32_t count = 0;
    // Counts the unbroken run of set bits from processor 0: 0x0F gives 4, but 0x0B gives 2.
    while (count < 32 && ((system >> count) & 1u) != 0) {
        ++count;
    }
    return count != 0 ? count : 1;
}

void VisitEachProcessor(uint32_t count, ProcessorVisitor visit, void* context) {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (!ReadAffinityMasks(process, system)) {
        return;
    }
    // The thread may only run where the process may: widen the process to the whole system for
    // the visit.
    HANDLE self = GetCurrentProcess();
    SetProcessAffinityMask(self, system);
    HANDLE thread = GetCurrentThread();
    DWORD_PTR saved = 0;
    for (uint32_t number = 0; number < count; ++number) {
        // The shift needs number below the width of DWORD_PTR; CountSystemProcessors never returns
        // more than 32, which keeps to that on 32-bit builds too.
        const DWORD_PTR one = DWORD_PTR{1} << number;
        if ((system & one) == 0) {
            continue;
        }
        const DWORD_PTR previous = SetThreadAffinityMask(thread, one);
        if (previous == 0) {
            continue;  // not ours to run on
        }
        // Only the first successful call returns the thread's mask from before the visit; later
        // ones return the single processor pinned just before. Zero can mark "not saved yet"
        // because a successful call never returns it.
        if (saved == 0) {
            saved = previous;
        }
        Sleep(0);  // let the scheduler move the thread there
        visit(number, context);
    }
    if (saved != 0) {
        SetThreadAffinityMask(thread, saved);
    }
    // The process goes back to its own mask only after the last visit, since narrowing it earlier
    // would put processors out of the thread's reach.
    SetProcessAffinityMask(self, process);
}

}  // namespace Internal

uint32_t ProcessAffinityMask() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (!ReadAffinityMasks(process, system)) {
        return 1;
    }
    // Processors from 32 up are dropped; if none remain, processor 0 stands in, as it does when
    // the masks cannot be read.
    const uint32_t mask = static_cast<uint32_t>(process & 0xFFFFFFFFu);
    return mask != 0 ? mask : 1;
}

}  // namespace Ostrel::Platform
