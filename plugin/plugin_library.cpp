#include "plugin/plugin_library.h"

#include "binding/types/static_type.h"
#include "binding/value/binding_pool.h"
#include "common/library_globals.h"

namespace Ostrel {

void InitPluginLibrary() { InitLibraryGlobals(); }

void ShutdownPluginLibrary() {
    // Made on first use, after the load: the pool's tables and the type id claims.
    (void)BindingPool::Global().ReleaseTables();
    Internal::ReleaseStaticTypeIdClaims();
    ShutdownLibraryGlobals();
}

}  // namespace Ostrel
