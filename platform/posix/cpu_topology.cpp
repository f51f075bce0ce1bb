/*
 * Describes the logical processors through the kernel's sysfs tree, sysconf and the affinity
 * calls. A visit pins the calling thread to one processor after another and then puts its earlier
 * affinity back.
 */
#include "platform/cpu_topology.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include "platform/internal/system_primitives.h"

namespace Ostrel::Platform {

namespace Internal {

std::vector<LogicalProcessor> ReadSystemProcessors() {
    return ReadKernelProcessors("/sys/devices/system/cpu");
}

uint32_t CountSystemProcessors() {
    const long configured = sysconf(_SC_NPROCESSORS_CONF);
    // Kept within 1 to 32: a failed sysconf gives -1 and becomes 1, while 64 becomes 32.
    return configured < 1 ? 1 : configured > 32 ? 32 : static_cast<uint32_t>(configured);
}

void VisitEachProcessor(uint32_t count, ProcessorVisitor visit, void* context) {
    const pthread_t self = pthread_self();
    cpu_set_t saved;
    CPU_ZERO(&saved);
    // Must be read before the loop, which overwrites the thread's affinity.
    const bool restorable = pthread_getaffinity_np(self, sizeof saved, &saved) == 0;
    for (uint32_t number = 0; number < count; ++number) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(number, &one);
        if (pthread_setaffinity_np(self, sizeof one, &one) != 0) {
            continue;  // not ours to run on
        }
        sched_yield();
        visit(number, context);
    }
    if (restorable) {
        pthread_setaffinity_np(self, sizeof saved, &saved);
    }
}

}  // namespace Internal

uint32_t ProcessAffinityMask() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) {
        return 1;
    }
    // Bit n stands for processor n, so 0 and 2 give 0x5; with none below 32, processor 0 is
    // reported.
    uint32_t mask = 0;
    for (uint32_t number = 0; number < 32; ++number) {
        if (CPU_ISSET(number, &set)) {
            mask |= 1u << number;
        }
    }
    return mask != 0 ? mask : 1;
}

}  // namespace Ostrel::Platform
