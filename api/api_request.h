#pragma once

#include <string>
#include <unordered_map>

#include "api/http_method.h"

namespace Ostrel {

struct BindingFunctionDescriptor;
struct FunctionRecord;

// One incoming call while it is matched and dispatched.
struct ApiRequest {
    HttpMethod method = HttpMethod::None;           // after ToHttpMethod
    std::string methodName;                         // the host's method text when method is Other
    std::string url;                                // as the host gave it
    BindingFunctionDescriptor* function = nullptr;  // null until a route is taken
    FunctionRecord* record = nullptr;
    std::unordered_map<std::string, std::string> pathParameters;  // decoded, by name
    std::string pathError;  // why a parameter of the taken route could not be decoded, or empty
};

}  // namespace Ostrel
