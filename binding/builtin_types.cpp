#include "binding/binding_registry.h"

namespace Ostrel {

// The built-in types and event, and the help types, are registered here.
void BindingRegistry::RegisterBuiltins() {}

}  // namespace Ostrel
