#pragma once

#include <cstdint>

#include "platform/event_trace.h"

namespace Ostrel {

// The library's event-trace providers. They are registered when the library loads, with one
// shared enable callback, and announce the loading thread as "Main thread"; they are
// unregistered when it unloads.

inline constexpr uint32_t kTraceProviderCount = 4;

// In registration order.
inline constexpr Platform::TraceGuid kTraceProviderGuids[kTraceProviderCount] = {
    {0x2F9EFE86, 0x4AF7, 0x4F37, {0xA4, 0x0F, 0x94, 0xB9, 0x09, 0xA1, 0x57, 0xD6}},
    {0xEA08C559, 0x95A8, 0x4AA2, {0xAF, 0xA6, 0x18, 0x73, 0x8E, 0xEC, 0x6D, 0x37}},
    {0x10F6728C, 0xEF92, 0x4BF1, {0x83, 0x97, 0x49, 0xE6, 0x93, 0xA6, 0xEB, 0x74}},
    {0x46DD7F96, 0x60CB, 0x416B, {0x80, 0x85, 0xDA, 0x5C, 0xD8, 0xF4, 0x91, 0xDD}},
};

// Written on the second provider: thread id (u32), then the thread's name, zero-terminated.
inline constexpr Platform::EventDescriptor kThreadNameEvent{103, 0, 0, 0, 14, 2, 0x1};
inline constexpr uint32_t kThreadNameProvider = 1;
inline constexpr char kMainThreadName[] = "Main thread";

// One provider and its enable context. The system hands the context back to the enable
// callback, so a provider never moves while registered.
struct TraceProvider {
    Platform::TraceGuid guid;
    const Platform::EventDescriptor* events;
    uint32_t eventCount;
    uint64_t handle;  // 0 while unregistered
    uint8_t level;
    uint64_t anyKeyword;
    uint64_t allKeyword;
    bool enabled;
    uint32_t enableBits;  // bit i set: events[i] is wanted by a session

    bool IsEventEnabled(uint32_t event) const { return (enableBits >> event) & 1u; }
};

// An event is wanted when its level is not above the session's (or the session gives level 0)
// and its keyword is 0 or meets the any-mask and holds all of the all-mask.
bool IsTraceEventWanted(const Platform::EventDescriptor& event, uint8_t level, uint64_t anyKeyword,
                        uint64_t allKeyword);

class TraceProviders {
public:
    TraceProviders();
    TraceProviders(const TraceProviders&) = delete;
    TraceProviders& operator=(const TraceProviders&) = delete;
    ~TraceProviders() { Unregister(); }

    // Registers the providers in order, then writes the thread-name event for the calling
    // thread when a session wants it. Providers still registered are left as they are.
    void Register(const Platform::EventTraceFunctions& functions);

    // Unregisters every provider with a handle and clears the handle.
    void Unregister();

    const TraceProvider& Provider(uint32_t index) const { return providers_[index]; }

    // The one callback of every provider: enabling stores the session's level and masks and
    // recomputes the enable bits, disabling clears them, other control codes change nothing.
    static void KIV_EVENT_TRACE_API EnableCallback(const Platform::TraceGuid* source,
                                                   uint32_t controlCode, uint8_t level,
                                                   uint64_t anyKeyword, uint64_t allKeyword,
                                                   void* filter, void* context);

private:
    Platform::EventTraceFunctions functions_{};
    TraceProvider providers_[kTraceProviderCount];
};

// The library's own providers, registered through the platform's event-trace functions; nothing
// is registered where the system has none.
TraceProviders& LibraryTraceProviders();
void RegisterLibraryTraceProviders();
void UnregisterLibraryTraceProviders();

}  // namespace Ostrel
