/*
 * Keeps a table of event-trace providers and the enable state the system reports for each.
 * Register obtains the handles, and the system calls EnableCallback with a pointer to one table
 * entry, where the session's level and masks become one bit per event. Register tests such a bit
 * before it writes the thread-name event. A nonzero handle marks an entry as registered, so
 * Register and Unregister can both be repeated.
 */
#include "common/trace_providers.h"

#include <new>

#include "platform/process.h"

namespace Ostrel {
namespace {

constexpr Platform::EventDescriptor kThreadNameEvents[] = {kThreadNameEvent};

uint64_t AddressOf(const void* data) { return reinterpret_cast<uintptr_t>(data); }

}  // namespace

bool IsTraceEventWanted(const Platform::EventDescriptor& event, uint8_t level, uint64_t anyKeyword,
                        uint64_t allKeyword) {
    const bool levelWanted = event.level <= level || level == 0;
    // An event with keyword 0x1 passes an any-mask of 0x3 with an all-mask of 0, but fails once
    // the all-mask is 0x2.
    const bool keywordWanted = event.keyword == 0 || ((event.keyword & anyKeyword) != 0 &&
                                                      (event.keyword & allKeyword) == allKeyword);
    return levelWanted && keywordWanted;
}

TraceProviders::TraceProviders() {
    for (uint32_t i = 0; i < kTraceProviderCount; ++i) {
        providers_[i] = TraceProvider{kTraceProviderGuids[i], nullptr, 0, 0, 0, 0, 0, false, 0};
    }
    // The other providers keep an event count of 0, so their enable bits stay 0 even while a
    // session has them enabled.
    providers_[kThreadNameProvider].events = kThreadNameEvents;
    providers_[kThreadNameProvider].eventCount = 1;
}

void TraceProviders::EnableCallback(const Platform::TraceGuid*, uint32_t controlCode, uint8_t level,
                                    uint64_t anyKeyword, uint64_t allKeyword, void*,
                                    void* context) {
    auto& provider = *static_cast<TraceProvider*>(context);
    if (controlCode == Platform::kTraceControlEnable) {
        provider.level = level;
        provider.anyKeyword = anyKeyword;
        provider.allKeyword = allKeyword;
        provider.enabled = true;
        // Rebuilt from nothing, since a repeated enable may bring a narrower level or masks than
        // the last one.
        provider.enableBits = 0;
        for (uint32_t i = 0; i < provider.eventCount; ++i) {
            if (IsTraceEventWanted(provider.events[i], level, anyKeyword, allKeyword)) {
                // The bit number is the index in events, so 32 bits limit a provider to 32 events.
                provider.enableBits |= 1u << i;
            }
        }
    } else if (controlCode == Platform::kTraceControlDisable) {
        provider.level = 0;
        provider.anyKeyword = 0;
        provider.allKeyword = 0;
        provider.enabled = false;
        provider.enableBits = 0;
    }
}

void TraceProviders::Register(const Platform::EventTraceFunctions& functions) {
    functions_ = functions;
    for (TraceProvider& provider : providers_) {
        if (provider.handle != 0) {
            continue;
        }
        // The callback may run before the handle is stored, so it relies on the enable fields
        // alone. After a failed registration the entry's handle stays 0 and a later Register tries
        // again.
        uint64_t handle = 0;
        // A session already listening calls back from inside the registration.
        if (functions_.registerProvider(&provider.guid, &EnableCallback, &provider, &handle) == 0) {
            provider.handle = handle;
        }
    }
    const TraceProvider& announcer = providers_[kThreadNameProvider];
    // Tested after the loop because the bit is set by the callback; a session that enables the
    // provider later gets no event from this call.
    if (announcer.handle != 0 && announcer.IsEventEnabled(0)) {
        const uint32_t thread = Platform::CurrentThreadNumber();
        // The descriptors hold addresses, so thread must stay in scope until the write. The name's
        // size is 12, its terminating zero included.
        Platform::EventDataDescriptor data[2] = {
            {AddressOf(&thread), sizeof thread, 0},
            {AddressOf(kMainThreadName), sizeof kMainThreadName, 0},
        };
        functions_.write(announcer.handle, &kThreadNameEvent, 2, data);
    }
}

void TraceProviders::Unregister() {
    for (TraceProvider& provider : providers_) {
        if (provider.handle != 0) {
            functions_.unregisterProvider(provider.handle);
            // Clearing the handle keeps a second call, such as the destructor's, from
            // unregistering it twice.
            provider.handle = 0;
        }
    }
}

TraceProviders& LibraryTraceProviders() {
    // Never destroyed: the library's unload unregisters them, and at process exit that runs
    // after the static destructors.
    alignas(TraceProviders) static unsigned char storage[sizeof(TraceProviders)];
    static TraceProviders* providers = new (storage) TraceProviders();
    return *providers;
}

void RegisterLibraryTraceProviders() {
    Platform::EventTraceFunctions functions{};
    if (Platform::LoadEventTraceFunctions(functions)) {
        LibraryTraceProviders().Register(functions);
    }
}

void UnregisterLibraryTraceProviders() { LibraryTraceProviders().Unregister(); }

}  // namespace Ostrel
