#pragma once

#include <cstddef>
#include <cstdint>

// The host's side of the boundary: the table of plain functions through which the plugin calls
// the host, and the record that hands it over. The plugin runtime calls every slot through
// AppModule; the log target that forwards to the host calls the Log slot. Both records are
// owned by the host and read-only for the plugin, which keeps the HostServices pointer for its
// whole life. Packed, little-endian; pointers are 4 bytes in the real (32-bit) build.

namespace Ostrel {

// Defined with the request, response and event records of the boundary.
struct HostRequest;
struct HostResponse;
struct HostEvent;

struct HostApi;

// The host calls it for each delivered event; the event carries the subscriber's context.
using HostEventCallback = void (*)(HostEvent* event);
// The host calls it once with the context given at scheduling.
using HostTaskCallback = void (*)(void* context);

#pragma pack(push, 1)

// Every slot takes the table's own address first. Results the plugin does not read are declared
// as the host's i32 status.
struct HostApi {
    // A synchronous request to another plugin's endpoint; the host fills the response.
    void (*Request)(HostApi* self, HostResponse* out, const HostRequest* request);
    // Meaningful only to the host; nothing in the plugin calls it.
    int32_t (*HostFunction1)(HostApi* self, uint32_t first, uint32_t second);
    int32_t (*PublishEvent)(HostApi* self, const HostEvent* event);
    int32_t (*SubscribeEvent)(HostApi* self, const char* eventName, uint32_t clientHandle,
                              HostEventCallback callback, void* context, uint32_t flags);
    int32_t (*UnsubscribeEvent)(HostApi* self, const char* eventName, uint32_t clientHandle);
    uint64_t (*ScheduleCallback)(HostApi* self, const char* label, HostTaskCallback callback,
                                 void* context, double delaySeconds, uint32_t reserved);
    // Runs other pending host work on the calling thread, then returns.
    int32_t (*Yield)(HostApi* self);
    // Opens a wait closed by EndWait.
    void (*BeginWait)(HostApi* self, const char* label, uint32_t reserved);
    int32_t (*EndWait)(HostApi* self);
    // One log line at a LogLevel.
    int32_t (*Log)(HostApi* self, int32_t level, const char* text);
};

struct HostServices {
    HostApi* hostApi;
    uint32_t clientHandle;  // passed back with every subscription and request
};

#pragma pack(pop)

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(offsetof(HostApi, Request) == 0);
static_assert(offsetof(HostApi, HostFunction1) == 4);
static_assert(offsetof(HostApi, PublishEvent) == 8);
static_assert(offsetof(HostApi, SubscribeEvent) == 12);
static_assert(offsetof(HostApi, UnsubscribeEvent) == 16);
static_assert(offsetof(HostApi, ScheduleCallback) == 20);
static_assert(offsetof(HostApi, Yield) == 24);
static_assert(offsetof(HostApi, BeginWait) == 28);
static_assert(offsetof(HostApi, EndWait) == 32);
static_assert(offsetof(HostApi, Log) == 36);
static_assert(sizeof(HostApi) == 40);
static_assert(offsetof(HostServices, hostApi) == 0);
static_assert(offsetof(HostServices, clientHandle) == 4);
static_assert(sizeof(HostServices) == 8);
#endif

}  // namespace Ostrel
