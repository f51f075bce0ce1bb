#include "platform/event_trace.h"

#include <atomic>

namespace Ostrel::Platform {
namespace {

// Linux has no system event tracing. Nothing is looked up by that library's name either: a
// file planted on the library path must not be loaded into the host process.
bool LoadFromSystem(EventTraceFunctions&) { return false; }

std::atomic<EventTraceLoader>& Loader() {
    static std::atomic<EventTraceLoader> loader{&LoadFromSystem};
    return loader;
}

}  // namespace

bool LoadEventTraceFunctions(EventTraceFunctions& functions) {
    return Loader().load(std::memory_order_acquire)(functions);
}

EventTraceLoader SetEventTraceLoaderForTesting(EventTraceLoader loader) {
    return Loader().exchange(loader != nullptr ? loader : &LoadFromSystem,
                             std::memory_order_acq_rel);
}

}  // namespace Ostrel::Platform
