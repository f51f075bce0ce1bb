#pragma once

// Registration of the loot plugin's types into a registry. The API types come first (their
// registered names carry the plugin's prefix, KivLootPlayerLoot, and its tags); the service
// types follow under their plain names, each entered with its server class name before it is
// registered. Members are registered in the order of their records, so each member type is
// registered before the type that holds it. A name registered before keeps its first description.

#include <string>
#include <unordered_map>
#include <vector>

#include "binding/types/binding_registry.h"

namespace Ostrel::Client::Loot {

// The member of a PlayerLootMap's value that holds its entries.
inline constexpr const char kPlayerLootMapEntriesField[] = "playerLoot";

// Registered type name -> server class name, as the "__class" tagging of session invokes reads.
using ServerClassNameMap = std::unordered_map<std::string, std::string>;

// The 7 enumerations and 35 structures of the loot API.
void RegisterLootApiTypes(BindingRegistry& registry, const std::string& typeNamePrefix,
                          const std::vector<std::string>& typeTags);

// The 18 loot service and persistence messaging records.
void RegisterLootServiceTypes(BindingRegistry& registry, ServerClassNameMap& serverClassNames);

}  // namespace Ostrel::Client::Loot
