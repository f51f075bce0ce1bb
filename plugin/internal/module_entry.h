#pragma once

#include "abi/host_boundary.h"

namespace Ostrel {

class AppModule;

namespace Internal {

// Marks one host call running inside a module: an API call, an event delivery, a task callback,
// initialisation or shutdown. The host may shut the plugin down while one of its handlers waits
// (ShutdownPlugin run from inside a Yield); the module is then finalized at once but deleted
// only when the last such call has returned, so no waiting handler is left on a destroyed
// object. A waiting Await sees its dropped completion as the failure "Finalizing", and from the
// end of ShutdownPlugin on the module calls the host no more (its requests fail).
class ModuleEntry {
public:
    explicit ModuleEntry(AppModule* module);
    ModuleEntry(const ModuleEntry&) = delete;
    ModuleEntry& operator=(const ModuleEntry&) = delete;
    // Deletes the module when it was shut down and this was the last call inside it.
    ~ModuleEntry();

private:
    AppModule* module_;
};

// The callback exported for every API function of a module: the router's own entry, inside a
// ModuleEntry of the module whose router the function's context names.
void ModuleApiEntry(HostResponse* response, const HostRequest* request);

}  // namespace Internal
}  // namespace Ostrel
