#pragma once

#include "api/api_router.h"

namespace Ostrel {

class AppModule;

namespace Internal {

// A module's router, which knows its module: an exported function's context names the router,
// and through it the API entry finds the module to count the call in.
class ModuleRouter final : public ApiRouter {
public:
    explicit ModuleRouter(AppModule* owner) : module(owner) {}

    AppModule* const module;
};

}  // namespace Internal
}  // namespace Ostrel
