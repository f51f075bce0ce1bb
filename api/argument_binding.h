#pragma once

// Binds one matched call's arguments and calls its handler.
//
// Sources, in the order they are applied (a later source replaces an earlier value):
//   headers   only for parameters at location any or header, found by the parameter's name
//             lower-cased among the header names exactly as the host gives them;
//   path      the matched route's parameters, for locations any or path;
//   query     the text after the URL's first "?", for locations any or query;
//   explicit  the request's argument entries, named or positional (positions count after the
//             path parameters), whatever the parameter's location;
//   body      into the first parameter at location body, decoded even after an earlier failure.
// A name "base.a.0x1" fills member a of parameter base, then element 1 of it: segments starting
// with a decimal digit are indexes read like strtoul with base 0, others member names. Unbound
// bool parameters that are not optional are false.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Ostrel {

class BindingProperty;
class CallResult;
struct ApiRequest;
struct BindingFunctionDescriptor;
struct FunctionRecord;
struct HostRequest;
struct HostResponse;

using ArgumentMap = std::unordered_map<std::string, std::string>;
using ParameterIndex = std::unordered_map<std::string, uint32_t>;

// Indexes above this are refused as out of range: each one would materialise every element
// before it.
inline constexpr uint32_t kMaxBoundElementIndex = (1u << 20) - 1;

// Binds, invokes and encodes the result into response, which the caller released and zeroed.
void BindAndInvoke(HostResponse* response, const HostRequest* request, ApiRequest& matched);

// headerArguments[parameter name] = the value of the header named like the parameter in lower
// case, for every parameter at location any or header.
void BindHeaderArguments(ArgumentMap& headerArguments, const ArgumentMap& headers,
                         const BindingFunctionDescriptor* function, const FunctionRecord* record);

// Sizes arguments to the parameters, sets unbound bools false and binds header, path and query
// arguments, stopping at the first failure.
void BindArguments(CallResult& result, std::vector<BindingProperty>& arguments,
                   const BindingFunctionDescriptor* function, const FunctionRecord* record,
                   const ArgumentMap& query, const ArgumentMap& pathParameters,
                   const ArgumentMap& headerArguments);

// One named text from a source at location (1 query, 2 path, 4 header).
void BindArgument(CallResult& result, std::vector<BindingProperty>& arguments,
                  const ParameterIndex& nameIndex, const BindingFunctionDescriptor* function,
                  const FunctionRecord* record, const std::string& name, const std::string& value,
                  uint32_t location);

// Stores value as a string at the dotted path below target.
void BindIndexedArgument(CallResult& result, BindingProperty& target,
                         const BindingFunctionDescriptor* function, const std::string& path,
                         const std::string& value);

}  // namespace Ostrel
