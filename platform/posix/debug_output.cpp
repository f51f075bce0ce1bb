#include "platform/internal/system_primitives.h"

namespace Ostrel::Platform::Internal {

// Linux has no debugger output channel.
void WriteSystemDebugOutput(const char*) {}

}  // namespace Ostrel::Platform::Internal
