/*
 * Runs the load-time setup steps in a fixed order; the alphabet has no matching step on the
 * shutdown side.
 */
#include "common/library_globals.h"

#include "common/base64.h"
#include "common/system_info.h"
#include "common/trace_providers.h"

namespace Ostrel {

void InitLibraryGlobals() {
    (void)Base64Alphabet();
    InitSystemInfo();
    RegisterLibraryTraceProviders();
}

void ShutdownLibraryGlobals() {
    UnregisterLibraryTraceProviders();
    ShutdownSystemInfo();
}

}  // namespace Ostrel
