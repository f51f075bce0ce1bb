#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "binding/value/binding_property.h"

namespace Ostrel {

class ApiRouter;
class BindingRegistry;
class CallResult;
struct BindingFunctionDescriptor;
struct BindingTypeDescriptor;
struct FunctionRecord;
struct StaticTypeRecord;

// The router's side of one API function: turns the bound argument values into the handler's
// native argument record, calls the handler and writes its result into a CallResult. One typed
// subclass per handler signature holds a copy of the handler.
//
// A record returned by ParseArguments belongs to the caller, who hands it back to
// DeleteArguments of the same invoker once the call is over, also when parsing failed.
class FunctionInvoker {
public:
    FunctionInvoker(FunctionRecord* record, ApiRouter* router) : record_(record), router_(router) {}
    FunctionInvoker(const FunctionInvoker&) = delete;
    FunctionInvoker& operator=(const FunctionInvoker&) = delete;

    // Converts the values, one per parameter in order; a failed conversion sets the result's
    // error and the record still comes back.
    [[nodiscard]] virtual void* ParseArguments(CallResult& result,
                                               const std::vector<BindingProperty>& arguments,
                                               uint32_t clientHandle) = 0;
    // Calls the handler with the record's members; context is the call context, which no
    // handler takes yet (see ContextType).
    virtual void Invoke(CallResult& result, void* context, void* arguments,
                        uint32_t clientHandle) = 0;
    virtual void DeleteArguments(void* arguments) = 0;
    // The address of the stored handler.
    [[nodiscard]] virtual void* Target() = 0;
    // The type of the handler's call-context parameter; StaticType<void> when it takes none.
    [[nodiscard]] virtual const StaticTypeRecord* ContextType() const = 0;
    virtual ~FunctionInvoker() = default;

    [[nodiscard]] FunctionRecord* Record() const { return record_; }
    [[nodiscard]] ApiRouter* Router() const { return router_; }
    // The router as the registry of the function's types.
    [[nodiscard]] BindingRegistry* Registry() const;
    // The record's signature; null without a record.
    [[nodiscard]] const BindingFunctionDescriptor* Descriptor() const;
    // "" and null when there is no record or no such parameter.
    [[nodiscard]] const char* ParameterName(uint32_t index) const;
    [[nodiscard]] BindingTypeDescriptor* ParameterType(uint32_t index) const;
    // The enum or structure the function returns (or returns elements of), or null.
    [[nodiscard]] BindingTypeDescriptor* ResultType() const;

    // Whether Invoke writes the handler's value into the members the result holds already, as
    // for a structure, so that the tree of the last result serves the next one.
    [[nodiscard]] virtual bool RewritesResult() const { return false; }
    // Moves the tree of the last result into `into` (a call's result value, still empty) and
    // returns true; false, with nothing moved, while another call holds it or when results are
    // not rewritten. The call gives it back with ReturnResultTree once its response is written.
    [[nodiscard]] bool LendResultTree(BindingProperty& into);
    // Takes the lent tree back from the result's value when that still is the tree and no member
    // holds elements or members of its own; otherwise it goes with the result.
    void ReturnResultTree(BindingProperty& from);

protected:
    FunctionRecord* record_;
    ApiRouter* router_;

private:
    // Its records come from the heap one by one: between calls no page of the value pool is
    // held, and one result's members are all it keeps.
    BindingProperty resultTree_;
    const void* lentAllocator_ = nullptr;
    std::atomic_flag resultTreeLent_;
};

}  // namespace Ostrel
