#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/cpu_topology.h"
#include "platform/event_trace.h"

// What each system's folder (posix/, win32/) provides to the code the systems share: the bare
// system calls, without the test hooks and rules built around them.

namespace Ostrel::Platform::Internal {

// The debugger's output channel; nothing on Linux.
void WriteSystemDebugOutput(const char* text);

// The system's event-trace functions, as LoadEventTraceFunctions promises them.
bool LoadSystemEventTraceFunctions(EventTraceFunctions& functions);

// The system's secure random source.
bool FillFromSystemRandom(void* buffer, size_t size);

// The logical processors as the system itself describes them; empty when it does not.
std::vector<LogicalProcessor> ReadSystemProcessors();

// The logical processors this process may be moved to, at most 32.
uint32_t CountSystemProcessors();

using ProcessorVisitor = void (*)(uint32_t number, void* context);

// Runs the calling thread on each of the first count processors in turn and calls visit there
// (skipping processors it may not run on), then restores where the thread may run.
void VisitEachProcessor(uint32_t count, ProcessorVisitor visit, void* context);

}  // namespace Ostrel::Platform::Internal
