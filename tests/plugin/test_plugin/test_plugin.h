#pragma once

// A small plugin for the runtime's end-to-end tests, built as a shared library that exports only
// its loader, as a real plugin is. Its routes and start-up work reach each part of the runtime
// that the tests drive through the simulated host; what its observers, backend handler and
// callbacks see is kept as lines of text and served by GET /kiv-test/v1/events.

#include <cstdint>

#include "abi/host_boundary.h"
#include "platform/export.h"

inline constexpr const char kTestPluginShortName[] = "kiv-test";
inline constexpr const char kTestPluginLoader[] = "load_kiv_test";
// The number of API functions its description exports.
inline constexpr uint32_t kTestPluginFunctionCount = 12;

KIV_EXTERN_C KIV_EXPORT void load_kiv_test(Ostrel::PluginRegistration* record);
