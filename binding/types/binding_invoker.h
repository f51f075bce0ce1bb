#pragma once

#include <cstdint>
#include <vector>

namespace Ostrel {

class BindingProperty;
class BindingRegistry;
class BindingResult;
struct BindingFunctionDescriptor;
struct BindingTypeDescriptor;

// Calls a registered function without knowing its native signature. Each function descriptor
// owns one; typed invokers derive from this base, one class per handler signature.
class BindingInvoker {
public:
    BindingInvoker(BindingFunctionDescriptor* descriptor, BindingRegistry* registry)
        : descriptor_(descriptor), registry_(registry) {}
    BindingInvoker(const BindingInvoker&) = delete;
    BindingInvoker& operator=(const BindingInvoker&) = delete;

    // A new native argument record from the argument values, one per parameter in order.
    [[nodiscard]] virtual void* ParseArguments(BindingResult& status,
                                               const std::vector<BindingProperty>& values,
                                               uint32_t reserved) = 0;
    virtual void Invoke(BindingResult& out, void* arguments, uint32_t reserved) = 0;
    virtual void DeleteArguments(void* arguments) = 0;
    // The address of the stored function object.
    [[nodiscard]] virtual void* Target() = 0;
    virtual ~BindingInvoker() = default;

    [[nodiscard]] BindingFunctionDescriptor* Descriptor() const { return descriptor_; }
    [[nodiscard]] BindingRegistry* Registry() const { return registry_; }
    // The enum or structure the function returns (or returns elements of), or null.
    [[nodiscard]] BindingTypeDescriptor* ResultType() const;

protected:
    BindingFunctionDescriptor* descriptor_;
    BindingRegistry* registry_;
};

}  // namespace Ostrel
