#pragma once

// The router's export: one HostFunctionDescriptor per API function, linked and contiguous, with
// its argument locations, name lists and callback, and the registry's type and event arrays.
// Everything here is built once and then neither moves nor changes while the router lives: the
// host keeps the pointers, and each descriptor's context points at an entry of contexts.

#include <string>
#include <unordered_map>
#include <vector>

#include "api/host_records.h"
#include "binding/api_export.h"

namespace Ostrel {

class ApiRouter;
struct FunctionRecord;

// What the host passes back with every call, through HostRequest::context.
struct FunctionContext {
    ApiRouter* router = nullptr;
    FunctionRecord* record = nullptr;
};

using FunctionRecordsByName = std::unordered_map<std::string, FunctionRecord*>;

// Owned by the router; its nodes and arrays stay where they are once built.
struct ApiExportStorage {
    bool exported = false;
    ApiDescription description{};
    ApiExportState registryArrays;  // the registry's function, type and event entries
    HostApiArrays registryExport{};
    std::vector<HostFunctionDescriptor> descriptors;
    std::vector<std::vector<HostArgumentLocationEntry>> locations;
    // By function name; map nodes keep their addresses across rehashing.
    std::unordered_map<std::string, FunctionContext> contexts;
};

}  // namespace Ostrel
