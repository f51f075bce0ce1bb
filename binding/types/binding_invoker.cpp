/*
 * Reads a function's result type through its descriptor, or null without a descriptor.
 */
#include "binding/types/binding_invoker.h"

#include "binding/types/type_descriptor.h"

namespace Ostrel {

BindingTypeDescriptor* BindingInvoker::ResultType() const {
    return descriptor_ != nullptr ? descriptor_->result.descriptor : nullptr;
}

}  // namespace Ostrel
