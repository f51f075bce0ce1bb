#pragma once

// The plugin's registry of API functions. It is the plugin's BindingRegistry too, so one object
// holds the registered types, signatures and events and the router's function records.
//
// Ownership: the router owns every FunctionRecord (and through it the record's invoker) and
// keeps each under its signature until the router is destroyed, which deletes each invoker, then
// its record, then unregisters the signature.
//
// Locking: one mutex guards the function map in AddFunction, FindFunction and GetFunctions. A
// find and the add that follows it are separate, so registration runs on one thread; calls read
// records without a lock since nothing changes them after registration.

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "api/api_export.h"
#include "api/function_record.h"
#include "api/route.h"
#include "binding/types/binding_registry.h"

namespace Ostrel {

class ApiRouter;

// What the host passes back with every call of an exported function. Its address is the
// context pointer, so contexts never move while the router lives.
struct FunctionContext {
    ApiRouter* router = nullptr;
    FunctionRecord* record = nullptr;
    // The function's route, compiled at export from the template the record had then, and only
    // read afterwards. Compiling a template's expression costs more than the rest of a call, so
    // calls use this one while the record keeps that template and build their own otherwise.
    std::vector<Route> routes;
    std::string routeTemplate;
};

using FunctionRecordMap = std::unordered_map<const BindingFunctionDescriptor*, FunctionRecord*>;

class ApiRouter : public BindingRegistry {
public:
    // Builds the registry with its built-in types.
    ApiRouter();
    ~ApiRouter() override;

    // A new record {function, no invoker, no template, any method, location Any for every
    // parameter}, stored under function (replacing a record stored there before, so callers
    // look with FindFunction first).
    FunctionRecord* AddFunction(BindingFunctionDescriptor* function);
    [[nodiscard]] FunctionRecord* FindFunction(const BindingFunctionDescriptor* function) const;
    using BindingRegistry::FindFunction;
    // A copy of the map taken under the lock.
    [[nodiscard]] FunctionRecordMap GetFunctions() const;
    // Deletes every record with its invoker and unregisters its signature. Only the destructor
    // calls it: it takes no lock against readers.
    void ClearFunctions();

    // The contexts handed to the host, by function name. Entries are never moved or erased
    // while the router lives.
    [[nodiscard]] std::unordered_map<std::string, FunctionContext>& ExportedContexts() {
        return exportedContexts_;
    }

    // Builds the description the host routes calls by (api/api_export.cpp). Only the first
    // call builds it; later calls hand out the same records, which the host may still hold.
    void ExportApi(ApiDescription& out);
    // One linked descriptor per record, its function entry taken from the registry's export.
    void BuildApiDescriptors(const FunctionRecordsByName& records,
                             const HostApiArrays& registryExport);

private:
    std::unordered_map<const BindingFunctionDescriptor*, std::unique_ptr<FunctionRecord>>
        functions_;
    mutable std::mutex functionsMutex_;
    std::unordered_map<std::string, FunctionContext> exportedContexts_;
    ApiRouterExport export_;
};

}  // namespace Ostrel
