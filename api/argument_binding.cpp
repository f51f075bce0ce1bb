#include "api/argument_binding.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "abi/host_boundary.h"
#include "api/api_request.h"
#include "api/body_decoding.h"
#include "api/call_result.h"
#include "api/function_record.h"
#include "api/query_string.h"
#include "api/response_encoding.h"
#include "binding/bridge/host_value.h"
#include "binding/bridge/host_value_conversion.h"
#include "binding/types/type_descriptor.h"
#include "binding/value/binding_property.h"
#include "common/format.h"
#include "common/nesting_limit.h"
#include "common/strings.h"

namespace Ostrel {
namespace {

using ArgumentMap = std::unordered_map<std::string, std::string>;
using ParameterIndex = std::unordered_map<std::string, uint32_t>;

// A parameter the record has no location for accepts any.
ArgumentLocation LocationOf(const FunctionRecord* record, size_t index) {
    return index < record->locations.size() ? record->locations[index] : ArgumentLocation::Any;
}

bool IsStructured(BindingTypeKind kind) {
    return kind == BindingTypeKind::Object || kind == BindingTypeKind::Vector ||
           kind == BindingTypeKind::Struct;
}

void FailUnknownArgument(CallResult& result, const std::string& name,
                         const BindingFunctionDescriptor* function) {
    result.SetError(Format("Unknown argument '%1' for '%2'.", name, function->name));
}

// The element number of an index segment, or false with result failed.
bool ReadIndex(CallResult& result, const std::string& segment, uint32_t& index) {
    // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise be taken for this number's.
    errno = 0;
    char* end = nullptr;
    // Base 0 lets the prefix choose the base: "12" is 12, "0x10" is 16 and "010" is 8, while "08"
    // stops at the 8 and fails the format check. The caller passes only segments that start with a
    // digit, so a sign or an empty text does not get here.
    const unsigned long long number = std::strtoull(segment.c_str(), &end, 0);
    if (*end != '\0') {
        result.SetError(Format("Index %1 is in an incorrect format", segment));
        return false;
    }
    if (errno == ERANGE || number > kMaxBoundElementIndex) {
        result.SetError(Format("Index %1 is out of range", segment));
        return false;
    }
    index = static_cast<uint32_t>(number);
    return true;
}

// The handler's argument record, handed back to its invoker once the result is encoded, and
// also when the handler throws.
struct NativeArguments {
    explicit NativeArguments(FunctionInvoker* owner) : invoker(owner) {}
    NativeArguments(const NativeArguments&) = delete;
    NativeArguments& operator=(const NativeArguments&) = delete;
    ~NativeArguments() {
        // A null record means ParseArguments was not reached or gave none; the invoker may then be
        // null too, so it is not touched.
        if (record != nullptr) {
            invoker->DeleteArguments(record);
        }
    }

    FunctionInvoker* invoker;
    void* record = nullptr;
};

// The function's last result tree, lent to the call's result and given back however the call
// ends, after its response is written.
class LentResultTree {
public:
    LentResultTree(FunctionInvoker* invoker, CallResult& result)
        : invoker_(invoker),
          result_(result),
          lent_(invoker != nullptr && invoker->LendResultTree(result.value.value)) {}
    ~LentResultTree() {
        if (lent_) {
            invoker_->ReturnResultTree(result_.value.value);
        }
    }
    LentResultTree(const LentResultTree&) = delete;
    LentResultTree& operator=(const LentResultTree&) = delete;

private:
    FunctionInvoker* invoker_;
    CallResult& result_;
    bool lent_;
};

std::string HeaderText(const char* text) { return text != nullptr ? text : std::string(); }

void BindExplicitArguments(CallResult& result, std::vector<BindingProperty>& arguments,
                           const HostRequest& request, const ApiRequest& matched) {
    const BindingFunctionDescriptor* function = matched.function;
    if (request.arguments == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < request.argumentCount && result.IsOk(); ++i) {
        const HostArgumentEntry& entry = request.arguments[i];
        // One past the last parameter stands for not found, so an unmatched name and a position
        // beyond the end fail in the same check.
        size_t target = function->parameters.size();
        if (entry.name != nullptr) {
            for (size_t p = 0; p < function->parameters.size(); ++p) {
                if (function->parameters[p].name == entry.name) {
                    target = p;
                    break;
                }
            }
        } else {
            // Unnamed entries follow the path parameters: with two of those matched, entry 0 goes
            // to parameter 2 and entry 1 to parameter 3. Named entries count in i as well.
            target = static_cast<size_t>(i) + matched.pathParameters.size();
        }
        if (target >= function->parameters.size()) {
            FailUnknownArgument(
                result, entry.name != nullptr ? std::string(entry.name) : std::to_string(target),
                function);
            return;
        }
        const char* name =
            entry.name != nullptr ? entry.name : function->parameters[target].name.c_str();
        HostValueResult error{};
        BindingProperty value;
        if (!FromHostValue(error, value, entry.value, name)) {
            // The text is copied into result before FreeHostValueResult releases it.
            result.SetError(error.error != nullptr ? std::string(error.error) : std::string());
            FreeHostValueResult(error);
            return;
        }
        FreeHostValueResult(error);
        // Replaces whatever a header, the path or the query bound to this parameter.
        arguments[target] = std::move(value);
    }
}

void BindBody(CallResult& result, std::vector<BindingProperty>& arguments,
              const HostRequest& request, const FunctionRecord* record) {
    if (request.body == nullptr) {
        return;
    }
    // Only a parameter declared at Body takes the body, and the first one ends the search; a
    // parameter at Any is passed over.
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (LocationOf(record, i) == ArgumentLocation::Body) {
            DecodeRequestBody(result, arguments[i], request);
            return;
        }
    }
}

// What is left of one request's element budget.
struct BoundElementBudget {
    uint32_t left = kMaxBoundElements;
};

// The element at index of node, charged to the budget for every element it adds. False, with
// result failed, when the budget or the heap cannot give them: growth here is driven by the
// request, so it must fail the call rather than end the process.
bool TakeIndexedElement(CallResult& result, BindingProperty*& node, const std::string& segment,
                        uint32_t index, BoundElementBudget& budget) {
    // A node that is not yet a collection counts as holding no elements. With 2 held, index 4 adds
    // 5 - 2 = 3, the gap included, while index 1 adds none.
    const uint32_t held = node->IsCollection() ? static_cast<uint32_t>(node->Size()) : 0;
    const uint32_t added = index >= held ? index + 1 - held : 0;
    if (added > budget.left) {
        result.SetError(
            Format("Index %1 makes more than %2 elements in the arguments of one request", segment,
                   kMaxBoundElements));
        result.Response().status = 400;
        return false;
    }
    if (added != 0) {
        node->MakeCollection();
        if (!node->Reserve(uint64_t{index} + 1)) {
            result.SetError(Format("Not enough memory for the elements of index %1", segment));
            result.Response().status = 500;
            return false;
        }
        budget.left -= added;
    }
    node = &(*node)[index];
    return true;
}

// Stores value as a string at the dotted path below target. Elements beyond the budget fail the
// call with status 400, elements the heap has no room for with status 500.
void BindIndexedArgument(CallResult& result, BindingProperty& target,
                         const BindingFunctionDescriptor* function, const std::string& path,
                         const std::string& value, BoundElementBudget& budget) {
    // A loop, not recursion: the path comes from the request and may be long.
    BindingProperty* node = &target;
    size_t start = 0;
    for (uint32_t depth = 1;; ++depth) {
        // A path of exactly kMaxNestingDepth segments still binds; one segment more fails here
        // before it is applied.
        if (depth > kMaxNestingDepth) {
            result.SetError(kNestingLimitMessage);
            return;
        }
        const size_t dot = path.find('.', start);
        const std::string segment = path.substr(start, dot - start);
        // A leading digit selects an element and anything else a member by name, so the path
        // "2.id" takes element 2 and then its member id. An empty segment, as in "a..b", is a
        // member with an empty name.
        if (segment.empty() || segment[0] < '0' || segment[0] > '9') {
            node = &(*node)[segment];
        } else {
            uint32_t index = 0;
            if (!ReadIndex(result, segment, index) ||
                !TakeIndexedElement(result, node, segment, index, budget)) {
                return;
            }
        }
        if (dot == std::string::npos) {
            DeserializeParameter(result, *node, function, segment, value, false);
            return;
        }
        start = dot + 1;
    }
}

// One named text from a source at location query, path or header, drawing the elements its
// dotted indexes add from the request's budget.
void BindArgument(CallResult& result, std::vector<BindingProperty>& arguments,
                  const ParameterIndex& nameIndex, const BindingFunctionDescriptor* function,
                  const FunctionRecord* record, const std::string& name, const std::string& value,
                  ArgumentLocation location, BoundElementBudget& budget) {
    // Splits at the first dot: "filter.tags.0" gives the base "filter", which must name a
    // parameter, and the path "tags.0" below it. Without a dot, substr takes the whole name.
    const size_t dot = name.find('.');
    const std::string base = name.substr(0, dot);
    const auto found = nameIndex.find(base);
    if (found == nameIndex.end()) {
        FailUnknownArgument(result, base, function);
        return;
    }
    const uint32_t index = found->second;
    const ArgumentLocation declared = LocationOf(record, index);
    // A declared location is binding: a parameter at Path refuses the same name in the query,
    // while one at Any takes it from each source.
    if (declared != ArgumentLocation::Any && declared != location) {
        result.SetError(Format("Argument '%1' for '%2' was specified in an invalid location.", base,
                               function->name));
        return;
    }
    BindingProperty& argument = arguments[index];
    if (dot != std::string::npos) {
        BindIndexedArgument(result, argument, function, name.substr(dot + 1), value, budget);
        return;
    }
    const BindingParameter& parameter = function->parameters[index];
    const BindingTypeKind kind = parameter.type.kind;
    if (!value.empty()) {
        DeserializeParameter(result, argument, function, parameter.name, value, IsStructured(kind));
        return;
    }
    // An empty value has a meaning that depends on the kind: a bool becomes true, like a bare
    // flag, a structure or collection becomes empty, and the remaining kinds are refused.
    switch (kind) {
        case BindingTypeKind::Bool:
            argument.SetBool(1);
            break;
        case BindingTypeKind::Object:
        case BindingTypeKind::Struct:
            argument.Destroy();
            argument.MakeStructure();
            break;
        case BindingTypeKind::Vector:
            argument.Destroy();
            argument.MakeCollection();
            break;
        default:
            result.SetError(Format("Expected value for argument '%1'.", parameter.name));
            break;
    }
}

// headerArguments[parameter name] = the value of the header named like the parameter in lower
// case, for every parameter at location any or header.
void BindHeaderArguments(ArgumentMap& headerArguments, const ArgumentMap& headers,
                         const BindingFunctionDescriptor* function, const FunctionRecord* record) {
    for (size_t i = 0; i < function->parameters.size(); ++i) {
        const ArgumentLocation location = LocationOf(record, i);
        if (location != ArgumentLocation::Any && location != ArgumentLocation::Header) {
            continue;
        }
        const std::string& name = function->parameters[i].name;
        // Only the parameter's name is lowered here, so a header is found when its key in headers
        // is already in lower case. The value is stored under the parameter's own spelling, which
        // the lookup in BindArgument needs.
        const auto found = headers.find(ToLowerCopy(name));
        if (found != headers.end()) {
            headerArguments[name] = found->second;
        }
    }
}

// Sizes arguments to the parameters, sets unbound bools false and binds header, path and query
// arguments, stopping at the first failure.
void BindArguments(CallResult& result, std::vector<BindingProperty>& arguments,
                   const BindingFunctionDescriptor* function, const FunctionRecord* record,
                   const ArgumentMap& query, const ArgumentMap& pathParameters,
                   const ArgumentMap& headerArguments) {
    const std::vector<BindingParameter>& parameters = function->parameters;
    arguments.clear();
    arguments.resize(parameters.size());
    ParameterIndex nameIndex;
    for (size_t i = 0; i < parameters.size(); ++i) {
        // emplace keeps the first index if two parameters share a name, as the search in
        // BindExplicitArguments does.
        nameIndex.emplace(parameters[i].name, static_cast<uint32_t>(i));
        // A bool with optional set stays unbound, so its absence can still be told from false.
        if (parameters[i].type.kind == BindingTypeKind::Bool && parameters[i].optional == 0) {
            arguments[i].SetBool(0);
        }
    }
    // One budget covers all three sources, so spreading indexes over headers, path and query gains
    // no extra elements.
    BoundElementBudget budget;
    const struct {
        const ArgumentMap& source;
        ArgumentLocation location;
    } kSources[] = {
        {headerArguments, ArgumentLocation::Header},
        {pathParameters, ArgumentLocation::Path},
        {query, ArgumentLocation::Query},
    };
    // For a parameter at Any, the query is bound after the path, and the path after the header.
    // Within one map the order is unspecified, so with several bad arguments the one reported may
    // vary.
    for (const auto& source : kSources) {
        for (const auto& [name, value] : source.source) {
            BindArgument(result, arguments, nameIndex, function, record, name, value,
                         source.location, budget);
            if (!result.IsOk()) {
                return;
            }
        }
    }
}

}  // namespace

void BindAndInvoke(HostResponse* response, const HostRequest* request, ApiRequest& matched) {
    const BindingFunctionDescriptor* function = matched.function;
    const FunctionRecord* record = matched.record;
    CallResult result;

    ArgumentMap headerArguments;
    if (request->headers != nullptr && request->headerCount != 0) {
        ArgumentMap headers;
        for (uint32_t i = 0; i < request->headerCount; ++i) {
            const HostHeaderEntry& header = request->headers[i];
            headers.insert_or_assign(HeaderText(header.name), HeaderText(header.value));
        }
        BindHeaderArguments(headerArguments, headers, function, record);
    }

    ArgumentMap query;
    const size_t question = matched.url.find('?');
    std::string queryError;
    const bool queryRead =
        question == std::string::npos ||
        ParseQueryString(query, matched.url.substr(question + 1), queryError, question + 1);

    std::vector<BindingProperty> arguments;
    if (queryRead) {
        BindArguments(result, arguments, function, record, query, matched.pathParameters,
                      headerArguments);
    } else {
        // Binding what was read would answer for a query the caller did not send.
        arguments.resize(function->parameters.size());
        result.SetError(queryError);
        result.Response().status = 400;
    }
    BindExplicitArguments(result, arguments, *request, matched);
    BindBody(result, arguments, *request, record);

    FunctionInvoker* invoker = record->invoker.get();
    NativeArguments native(invoker);
    if (result.IsOk()) {
        if (invoker == nullptr) {
            result.SetError(Format("No handler for '%1'.", function->name));
        } else {
            native.record = invoker->ParseArguments(result, arguments, request->clientHandle);
        }
    }
    const LentResultTree lent(result.IsOk() ? invoker : nullptr, result);
    if (result.IsOk()) {
        invoker->Invoke(result, nullptr, native.record, request->clientHandle);
    }
    EncodeResponse(response, result, function->owner);
}

}  // namespace Ostrel
