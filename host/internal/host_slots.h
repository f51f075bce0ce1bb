#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "abi/host_boundary.h"

namespace Ostrel::Host {
class HostedPlugin;
}

namespace Ostrel::Host::Internal {

// What one loaded plugin holds of the host: its own HostApi table and HostServices record. The
// table comes first, so a slot finds its plugin from the table's address.
struct Connection {
    HostApi api;
    HostServices services;
    HostedPlugin* plugin;
};
// PluginOf turns the table's address back into its Connection.
static_assert(std::is_standard_layout_v<Connection> && offsetof(Connection, api) == 0);

// The ten HostApi slots. Each runs inside a call from a plugin and lets nothing escape into it.
class HostSlots {
public:
    static void Fill(Connection& connection, HostedPlugin& plugin, uint32_t clientHandle);

private:
    static HostedPlugin& PluginOf(HostApi* self);
    static void Request(HostApi* self, HostResponse* out, const HostRequest* request);
    static int32_t HostFunction1(HostApi* self, uint32_t first, uint32_t second);
    static int32_t PublishEvent(HostApi* self, const HostEvent* event);
    static int32_t SubscribeEvent(HostApi* self, const char* eventName, uint32_t clientHandle,
                                  HostEventCallback callback, void* context, uint32_t flags);
    static int32_t UnsubscribeEvent(HostApi* self, const char* eventName, uint32_t clientHandle);
    static uint64_t ScheduleCallback(HostApi* self, const char* label, HostTaskCallback callback,
                                     void* context, double delaySeconds, uint32_t reserved);
    static int32_t Yield(HostApi* self);
    static void BeginWait(HostApi* self, const char* label, uint32_t reserved);
    static int32_t EndWait(HostApi* self);
    static int32_t Log(HostApi* self, int32_t level, const char* text);
};

}  // namespace Ostrel::Host::Internal
