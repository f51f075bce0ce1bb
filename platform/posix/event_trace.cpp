#include "platform/event_trace.h"

#include <dlfcn.h>

#include <atomic>

namespace Ostrel::Platform {
namespace {

template <typename Function>
Function Resolve(void* library, const char* name) {
    return reinterpret_cast<Function>(dlsym(library, name));
}

// Linux has no system event tracing; a library of that name is looked for all the same, so a
// compatible one on the library path would be used.
bool LoadFromSystem(EventTraceFunctions& functions) {
    void* library = dlopen("Advapi32.dll", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return false;
    }
    const EventTraceFunctions found{
        Resolve<EventRegisterFunction>(library, "EventRegister"),
        Resolve<EventWriteFunction>(library, "EventWrite"),
        Resolve<EventUnregisterFunction>(library, "EventUnregister"),
    };
    if (found.registerProvider == nullptr || found.write == nullptr ||
        found.unregisterProvider == nullptr) {
        dlclose(library);
        return false;
    }
    functions = found;
    return true;
}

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
