/*
 * Keeps one atomic function pointer that starts as the system lookup; loading calls whatever it
 * holds at that moment, and tests swap it.
 */
#include "platform/event_trace.h"

#include <atomic>

#include "platform/internal/system_primitives.h"

namespace Ostrel::Platform {
namespace {

// Built on first use, so a call made during static initialisation already finds the system loader.
std::atomic<EventTraceLoader>& Loader() {
    static std::atomic<EventTraceLoader> loader{&Internal::LoadSystemEventTraceFunctions};
    return loader;
}

}  // namespace

bool LoadEventTraceFunctions(EventTraceFunctions& functions) {
    return Loader().load(std::memory_order_acquire)(functions);
}

EventTraceLoader SetEventTraceLoaderForTesting(EventTraceLoader loader) {
    return Loader().exchange(loader != nullptr ? loader : &Internal::LoadSystemEventTraceFunctions,
                             std::memory_order_acq_rel);
}

}  // namespace Ostrel::Platform
