#pragma once

// The router's export: one HostFunctionDescriptor per API function, linked and contiguous, with
// its argument locations and callback, and the registry's type and event arrays. It is built
// once; afterwards nothing here moves or changes while the router lives, since the host keeps
// the pointers. Each descriptor's context is the address of the function's entry among the
// router's exported contexts.

#include <map>
#include <string>
#include <vector>

#include "abi/host_boundary.h"
#include "binding/description/registry_export.h"

namespace Ostrel {

struct FunctionRecord;

// Ordered, so that every load of a plugin exports its functions in one order (by name), however
// the records happen to lie in memory.
using FunctionRecordsByName = std::map<std::string, FunctionRecord*>;

// The arrays of one export, owned by the router.
struct ApiRouterExport {
    bool exported = false;
    ApiDescription description{};
    ApiExportState registryArrays;  // the registry's function, type and event entries
    HostApiArrays registryExport{};
    std::vector<HostFunctionDescriptor> descriptors;
    // One array per function with parameters; moving the outer vector keeps the inner buffers.
    std::vector<std::vector<HostArgumentLocationEntry>> locations;
};

}  // namespace Ostrel
