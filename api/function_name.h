#pragma once

#include <cstdint>
#include <string>

namespace Ostrel {

// The registered name of an API function: the method capitalised ("Get/", "Delete/"; nothing for
// an empty method) followed by the path, then "!", "+", "-", ".", "/" and "_" dropped with the
// next character upper-cased, "{" written as "By" (also upper-casing the next character) and "}"
// dropped. (GET, "/kiv-loot/v1/player-loot/{lootId}") gives GetKivLootV1PlayerLootByLootId; with
// an empty method it turns a short name into a type-name prefix ("kiv-loot" gives KivLoot).
[[nodiscard]] std::string BuildFunctionName(const char* methodName, const char* path);

// BuildFunctionName with the name of the method code.
[[nodiscard]] std::string FunctionNameFromRoute(uint32_t methodCode, const char* path);

}  // namespace Ostrel
