/*
 * Runs new[], delete[] and the counter read inside the probe library for its callers.
 */
#include "tests/common/probe/operators_probe.h"

#include "common/memory.h"

void* ProbeNewBlock(uint32_t size) { return new char[size]; }

void ProbeDeleteBlock(void* block) { delete[] static_cast<char*>(block); }

void ProbeAllocationCounters(uint64_t out[6]) { Ostrel::GetAllocationCounters(out); }
