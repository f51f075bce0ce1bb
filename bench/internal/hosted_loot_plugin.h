#pragma once

// The loot plugin as its host would have it after loading: registered (routes exported) and
// initialised against a quiet host. Initialising routes the process's log lines to that host,
// so make one only in the process that runs the benchmark needing it.

#include <string>

#include "abi/host_boundary.h"
#include "bench/internal/quiet_host.h"
#include "loot/loot_plugin.h"
#include "loot/loot_service_types.h"

namespace Ostrel::Bench {

class HostedLootPlugin {
public:
    HostedLootPlugin();
    ~HostedLootPlugin();
    HostedLootPlugin(const HostedLootPlugin&) = delete;
    HostedLootPlugin& operator=(const HostedLootPlugin&) = delete;

    Client::Loot::LootPlugin& Plugin() { return plugin_; }
    QuietHost& Host() { return host_; }
    // The exported descriptor of the API function, or null.
    [[nodiscard]] const HostFunctionDescriptor* Descriptor(const std::string& name) const;

private:
    QuietHost host_;
    Client::Loot::LootPlugin plugin_;
    ApiDescription* description_ = nullptr;
};

// A loot-service reply of `entries` held items (a mix of types, each held once) with their
// definitions; `changed` raises the count of every hundredth item.
[[nodiscard]] Client::Loot::VARN::PlayerLootDefinitionsDTO MakeDefinitionsReply(int entries,
                                                                                bool changed);

// The lootId of the index-th item of such a reply.
[[nodiscard]] std::string GeneratedLootId(int index);

}  // namespace Ostrel::Bench
