#pragma once

// The loot plugin library's one export: the host calls it with its registration record, and
// the loader makes the plugin object and registers it as "kiv-loot".

#include "abi/host_boundary.h"
#include "platform/export.h"

inline constexpr const char kLootPluginLoader[] = "load_kiv_loot";

KIV_EXTERN_C KIV_EXPORT void load_kiv_loot(Ostrel::PluginRegistration* record);
