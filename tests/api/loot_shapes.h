#pragma once

// Result and argument types of the shapes the loot routes use: a record, a record holding a map
// of records, a record holding lists, registered the way the plugin registers its API types.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "binding/converters/composite_converters.h"
#include "binding/types/binding_registry.h"

namespace Ostrel::Testing {

struct Loot {
    std::string lootId;
    int32_t count = 0;
};

struct LootMap {
    std::unordered_map<std::string, Loot> playerLoot;
};

struct LootUpdate {
    std::vector<Loot> added;
    std::vector<std::string> removed;
};

// Never registered.
struct Stray {
    int32_t x = 0;
};

inline void RegisterShapes(BindingRegistry& registry) {
    registry.RegisterType<Loot>("Loot").Field("lootId", &Loot::lootId).Field("count", &Loot::count);
    registry.RegisterType<LootMap>("LootMap").Field("playerLoot", &LootMap::playerLoot);
    registry.RegisterType<LootUpdate>("LootUpdate")
        .Field("added", &LootUpdate::added)
        .Field("removed", &LootUpdate::removed);
}

}  // namespace Ostrel::Testing
