#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/function_invoker.h"
#include "api/http_method.h"

namespace Ostrel {

struct BindingFunctionDescriptor;

// Where a parameter may be bound from. The numbers are part of the exported API description.
enum class ArgumentLocation : uint32_t {
    Any = 0,  // headers, path, query and explicit arguments
    Query = 1,
    Path = 2,
    Reserved = 3,  // exported as it is; header, path and query values for it are refused
    Header = 4,
    Body = 5,
};

// What an HTTP-style call needs beyond a function's signature. The router owns its records and
// keeps them under their descriptors; once registration is over nothing changes them, so calls
// read them without a lock.
struct FunctionRecord {
    BindingFunctionDescriptor* function = nullptr;
    std::unique_ptr<FunctionInvoker> invoker;  // null until the registration sets it
    std::string urlTemplate;                   // "/kiv-loot/v1/player-loot/{lootId}"
    HttpMethod method = HttpMethod::None;      // None accepts every method
    std::string methodName;                    // the method's text when method is Other
    std::vector<ArgumentLocation> locations;   // one per parameter, in parameter order
};

}  // namespace Ostrel
