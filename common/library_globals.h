#pragma once

namespace Ostrel {

// The core tables the library builds when it is loaded, before the host calls it: the base64
// alphabet, the system information and the event-trace providers. The plugin library's load
// routine calls InitLibraryGlobals once and its unload routine ShutdownLibraryGlobals, which
// releases them in reverse order.
void InitLibraryGlobals();
void ShutdownLibraryGlobals();

}  // namespace Ostrel
