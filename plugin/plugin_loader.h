#pragma once

// The body of a plugin library's exported loader:
//
//   KIV_EXTERN_C KIV_EXPORT void load_greeter(PluginRegistration* record) {
//       LoadPlugin<GreeterPlugin>(record, "greeter");
//   }
//
// Makes the plugin object and registers it; the record then holds everything the host needs.
// Without a record, or when the object cannot be made, nothing is written back and the host
// sees the record's out words unchanged.

#include <memory>
#include <type_traits>

#include "abi/host_boundary.h"
#include "plugin/app_module.h"

namespace Ostrel {

template <typename Plugin>
void LoadPlugin(PluginRegistration* record, const char* shortName) noexcept {
    static_assert(std::is_base_of_v<AppModule, Plugin>, "a plugin derives from AppModule");
    if (record == nullptr) {
        return;
    }
    try {
        // Value-initialised: every member not set by a constructor starts as zero bytes.
        std::unique_ptr<Plugin> plugin(new Plugin());
        plugin->Register(record, shortName);
        // From here on the host holds the object, until ShutdownPlugin deletes it.
        if (record->plugin == static_cast<void*>(static_cast<AppModule*>(plugin.get()))) {
            (void)plugin.release();
        }
    } catch (...) {
        // Logged without letting a second exception out (the loader is noexcept).
        Internal::ReportDroppedException("loader", shortName != nullptr ? shortName : "");
    }
}

}  // namespace Ostrel
