#include "api/function_invoker.h"

#include "api/api_router.h"
#include "api/function_record.h"
#include "binding/converters/argument_record.h"
#include "binding/converters/struct_converter.h"
#include "binding/types/type_descriptor.h"
#include "binding/value/binding_property.h"

namespace Ostrel {

// Converting to the base class needs ApiRouter's full definition, which the header only
// forward-declares.
BindingRegistry* FunctionInvoker::Registry() const { return router_; }

const BindingFunctionDescriptor* FunctionInvoker::Descriptor() const {
    return record_ != nullptr ? record_->function : nullptr;
}

const char* FunctionInvoker::ParameterName(uint32_t index) const {
    return Internal::ParameterSource{Descriptor(), Registry()}.Name(index);
}

BindingTypeDescriptor* FunctionInvoker::ParameterType(uint32_t index) const {
    // A null descriptor is passed on, leaving ParameterSource to handle a missing record.
    return Internal::ParameterSource{Descriptor(), Registry()}.Type(index);
}

BindingTypeDescriptor* FunctionInvoker::ResultType() const {
    const BindingFunctionDescriptor* function = Descriptor();
    return function != nullptr ? function->result.descriptor : nullptr;
}

bool FunctionInvoker::LendResultTree(BindingProperty& into) {
    if (!RewritesResult() || resultTreeLent_.test_and_set(std::memory_order_acquire)) {
        return false;
    }
    resultTree_.UseHeapBlocks();
    lentAllocator_ = resultTree_.Allocator();
    into = std::move(resultTree_);
    // What the result held before goes now, so that the slot only ever keeps the lent tree.
    resultTree_ = BindingProperty();
    return true;
}

void FunctionInvoker::ReturnResultTree(BindingProperty& from) {
    if (from.Allocator() == lentAllocator_ && IsFlatStructure(from, ResultType())) {
        resultTree_ = std::move(from);
    }
    lentAllocator_ = nullptr;
    resultTreeLent_.clear(std::memory_order_release);
}

}  // namespace Ostrel
