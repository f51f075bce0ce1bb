#include "platform/internal/system_primitives.h"

namespace Ostrel::Platform::Internal {

// Linux has no system event tracing. Nothing is looked up by that library's name either: a
// file planted on the library path must not be loaded into the host process.
bool LoadSystemEventTraceFunctions(EventTraceFunctions&) { return false; }

}  // namespace Ostrel::Platform::Internal
