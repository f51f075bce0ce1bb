#pragma once

#include <cstddef>
#include <cstdint>

// The system's event-trace functions (EventRegister, EventWrite and EventUnregister of
// "Advapi32.dll" on Windows), with records of our own in the layout those functions read. They
// are resolved at run time; where the library or a function is missing, nothing is traced.

#if defined(_WIN32)
#define KIV_EVENT_TRACE_API __stdcall
#else
#define KIV_EVENT_TRACE_API
#endif

namespace Ostrel::Platform {

struct TraceGuid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];

    friend bool operator==(const TraceGuid&, const TraceGuid&) = default;
};

struct EventDescriptor {
    uint16_t id;
    uint8_t version;
    uint8_t channel;
    uint8_t level;
    uint8_t opcode;
    uint16_t task;
    uint64_t keyword;
};

// One piece of an event's payload. The address travels as 64 bits on every build.
struct EventDataDescriptor {
    uint64_t pointer;
    uint32_t size;
    uint32_t reserved;
};

static_assert(sizeof(TraceGuid) == 16);
static_assert(sizeof(EventDescriptor) == 16 && offsetof(EventDescriptor, task) == 6 &&
              offsetof(EventDescriptor, keyword) == 8);
static_assert(sizeof(EventDataDescriptor) == 16 && offsetof(EventDataDescriptor, size) == 8);

// The control codes an enable callback receives.
inline constexpr uint32_t kTraceControlDisable = 0;
inline constexpr uint32_t kTraceControlEnable = 1;
inline constexpr uint32_t kTraceControlCaptureState = 2;

using TraceEnableCallback = void(KIV_EVENT_TRACE_API*)(const TraceGuid* source,
                                                       uint32_t controlCode, uint8_t level,
                                                       uint64_t anyKeyword, uint64_t allKeyword,
                                                       void* filter, void* context);
// Each returns 0 on success, a system error code otherwise.
using EventRegisterFunction = uint32_t(KIV_EVENT_TRACE_API*)(const TraceGuid* provider,
                                                             TraceEnableCallback callback,
                                                             void* context, uint64_t* handle);
using EventWriteFunction = uint32_t(KIV_EVENT_TRACE_API*)(uint64_t handle,
                                                          const EventDescriptor* descriptor,
                                                          uint32_t count,
                                                          EventDataDescriptor* data);
using EventUnregisterFunction = uint32_t(KIV_EVENT_TRACE_API*)(uint64_t handle);

struct EventTraceFunctions {
    EventRegisterFunction registerProvider;
    EventWriteFunction write;
    EventUnregisterFunction unregisterProvider;
};

// Resolves the three functions by name from the system's event-trace library, which then stays
// loaded. False, with functions untouched, when the library or any of them is missing, as it
// always is on Linux.
[[nodiscard]] bool LoadEventTraceFunctions(EventTraceFunctions& functions);

using EventTraceLoader = bool (*)(EventTraceFunctions& functions);

// Replaces what LoadEventTraceFunctions does (null restores the system lookup) and returns the
// previous loader, so that tests can hand out fake functions.
EventTraceLoader SetEventTraceLoaderForTesting(EventTraceLoader loader);

}  // namespace Ostrel::Platform
