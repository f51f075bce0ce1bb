#pragma once

// The records of the host boundary that belong to the plugin runtime: the registration record,
// the plugin's entry table and memory statistics, and the event record. Packed, little-endian;
// pointers are 4 bytes in the real (32-bit) build, where every offset below is checked.

#include <cstddef>
#include <cstdint>

#include "binding/host_value.h"
#include "common/host_api.h"

namespace Ostrel {

struct ApiDescription;
struct PluginEntryTable;
struct PluginMemoryStats;

#pragma pack(push, 1)

// One event. The context is the subscriber's on delivery and 0 when the plugin publishes; the
// plugin writes the word and never reads it.
struct HostEvent {
    const char* name;
    HostValue payload;
    uint32_t word;
    void* context;
};

// Handed to the plugin's loader. Words 0 to 2 carry the core's plugin API version in and the
// plugin's out; the rest are written by the plugin, and only when registration succeeds. They
// stay valid until ShutdownPlugin.
struct PluginRegistration {
    uint32_t majorVersion;
    uint32_t minorVersion;
    uint32_t patchVersion;
    PluginEntryTable* entryTable;
    void* plugin;  // passed back first to every entry-table function
    const char* shortName;
    ApiDescription* apiDescription;
};

// The functions the host calls on the plugin object.
struct PluginEntryTable {
    bool (*InitializePlugin)(void* plugin, HostServices* services);
    void (*ShutdownPlugin)(void* plugin);
    void (*GetPluginMemoryStats)(void* plugin, PluginMemoryStats* out);
};

// The plugin's allocation counters, each read atomically, in this order.
struct PluginMemoryStats {
    uint64_t peakBytes;
    uint64_t peakCount;  // live allocations when the byte peak was reached
    uint64_t bytesAllocated;
    uint64_t allocations;
    uint64_t bytesFreed;
    uint64_t frees;
    uint64_t reserved;  // written as zero
};

#pragma pack(pop)

static_assert(sizeof(bool) == 1, "InitializePlugin answers with one byte");
static_assert(sizeof(PluginMemoryStats) == 56);
static_assert(offsetof(PluginMemoryStats, reserved) == 48);

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(HostEvent) == 24);
static_assert(offsetof(HostEvent, payload) == 4);
static_assert(offsetof(HostEvent, word) == 16);
static_assert(offsetof(HostEvent, context) == 20);
static_assert(sizeof(PluginRegistration) == 28);
static_assert(offsetof(PluginRegistration, entryTable) == 12);
static_assert(offsetof(PluginRegistration, plugin) == 16);
static_assert(offsetof(PluginRegistration, shortName) == 20);
static_assert(offsetof(PluginRegistration, apiDescription) == 24);
static_assert(sizeof(PluginEntryTable) == 12);
static_assert(offsetof(PluginEntryTable, ShutdownPlugin) == 4);
static_assert(offsetof(PluginEntryTable, GetPluginMemoryStats) == 8);
#endif

}  // namespace Ostrel
