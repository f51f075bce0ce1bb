#pragma once

// Typed invokers of the binding kind: the invoker a function descriptor owns, one class per
// handler signature, holding a copy of the handler. The router's invokers (api/) parse, call and
// delete the same way through binding/converters/argument_record.h.
//
// What a handler returns is described by HandlerResultTraits<Ret>, specialised per return kind:
//   static BindingTypeReference TypeReference(const BindingRegistry* registry);
//   static void ToValue(BindingResult& out, Ret& result, const BindingFunctionDescriptor* function,
//                       BindingRegistry* registry);   // not for void
// void is specialised here; the router's call results are specialised in api/.

#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "binding/converters/argument_record.h"
#include "binding/types/binding_converter.h"
#include "binding/types/binding_invoker.h"
#include "binding/types/binding_registry.h"
#include "binding/types/static_type.h"
#include "binding/types/type_descriptor.h"
#include "binding/value/binding_result.h"

namespace Ostrel {

template <typename Ret>
struct HandlerResultTraits;

template <>
struct HandlerResultTraits<void> {
    static BindingTypeReference TypeReference(const BindingRegistry* /*registry*/) { return {}; }
};

// The value of a handler's native result R. Enums and structures (or their elements) convert
// with the function's result descriptor; without a function, with the registry's descriptor of
// R's StaticType.
template <typename R>
void ResultToValue(BindingResult& out, const R& native, const BindingFunctionDescriptor* function,
                   BindingRegistry* registry) {
    BindingTypeDescriptor* type = function != nullptr
                                      ? function->result.descriptor
                                      : BindingCaster<R>::TypeReference(registry).descriptor;
    BindingCaster<R>::ToValue(out, native, type, registry);
}

template <typename Ret, typename... Args>
class TypedBindingInvoker final : public BindingInvoker {
public:
    using Handler = std::function<Ret(Args...)>;
    using Record = Internal::ArgumentRecord<Args...>;

    TypedBindingInvoker(BindingFunctionDescriptor* descriptor, BindingRegistry* registry,
                        Handler handler)
        : BindingInvoker(descriptor, registry), handler_(std::move(handler)) {}

    [[nodiscard]] void* ParseArguments(BindingResult& status,
                                       const std::vector<BindingProperty>& values,
                                       uint32_t /*reserved*/) override {
        return Internal::ParseArgumentRecord<Args...>(status, values, {descriptor_, registry_});
    }

    // Only the result's value is carried: its error, status and response parts are not.
    void Invoke(BindingResult& out, void* arguments, uint32_t /*reserved*/) override {
        Record& record = *static_cast<Record*>(arguments);
        if constexpr (std::is_void_v<Ret>) {
            Internal::CallWithRecord(handler_, record);
        } else {
            Ret result = Internal::CallWithRecord(handler_, record);
            HandlerResultTraits<Ret>::ToValue(out, result, descriptor_, registry_);
        }
    }

    void DeleteArguments(void* arguments) override {
        Internal::DeleteArgumentRecord<Record>(arguments);
    }

    [[nodiscard]] void* Target() override { return &handler_; }

private:
    Handler handler_;
};

// Registers the types of a new signature: the result's and each parameter's.
template <typename Ret, typename... Args>
void DescribeSignature(BindingFunctionDescriptor& function, const BindingRegistry* registry) {
    function.result = HandlerResultTraits<Ret>::TypeReference(registry);
    Internal::SetParameterTypes<Args...>(function, registry);
}

}  // namespace Ostrel
