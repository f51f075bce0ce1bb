#pragma once

#include <cstdint>

#include "platform/export.h"

// Entry points of the probe library, which links the plugin's global operators.
KIV_EXTERN_C KIV_EXPORT void* ProbeNewBlock(uint32_t size);
KIV_EXTERN_C KIV_EXPORT void ProbeDeleteBlock(void* block);
KIV_EXTERN_C KIV_EXPORT void ProbeAllocationCounters(uint64_t out[6]);
