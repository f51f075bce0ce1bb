/*
 * Answers an invoker's questions about its function by going through the record to the descriptor,
 * and through the router for the registry.
 */
#include "api/function_invoker.h"

#include "api/api_router.h"
#include "api/function_record.h"
#include "binding/converters/argument_record.h"
#include "binding/types/type_descriptor.h"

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

}  // namespace Ostrel
