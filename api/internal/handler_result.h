#pragma once

// The router's handler return kinds: a TypedCallResult<R> converts its value with R's caster; a
// CallResult or VoidCallResult carries no value of its own type and is registered as an untyped
// value (object).

#include <type_traits>
#include <utility>

#include "api/call_result.h"
#include "binding/converters/struct_converter.h"
#include "binding/converters/typed_binding_invoker.h"
#include "binding/types/binding_converter.h"
#include "binding/types/type_descriptor.h"
#include "binding/value/binding_result.h"

namespace Ostrel {

namespace Internal {

inline void CopyResponse(CallResult& out, uint32_t status, std::string&& contentType,
                         ResponseHeaders&& headers) {
    out.Response().status = status;
    out.Response().contentType = std::move(contentType);
    out.Response().headers = std::move(headers);
}

// Whether a handler's value is written into the members the call's result holds, as for a
// structure (see HandlerResultTraits<TypedCallResult<R>>::ToCallResult).
template <typename Ret>
inline constexpr bool kRewritesValue = false;
template <typename R>
inline constexpr bool kRewritesValue<TypedCallResult<R>> =
    std::is_class_v<R>&& std::is_aggregate_v<R>;

struct UntypedResult {
    static BindingTypeReference TypeReference(const BindingRegistry* /*registry*/) {
        return {BindingTypeKind::Object, BindingTypeKind::None, nullptr};
    }
};

}  // namespace Internal

template <typename R>
struct HandlerResultTraits<TypedCallResult<R>> {
    static BindingTypeReference TypeReference(const BindingRegistry* registry) {
        return BindingCaster<R>::TypeReference(registry);
    }
    static void ToValue(BindingResult& out, TypedCallResult<R>& result,
                        const BindingFunctionDescriptor* function, BindingRegistry* registry) {
        ResultToValue(out, result.value, function, registry);
    }
    // A failed result carries its message and no value; the response parts come along either way.
    static void ToCallResult(CallResult& out, TypedCallResult<R>& result,
                             const BindingFunctionDescriptor* function, BindingRegistry* registry) {
        if (!result.ok) {
            out.SetError(result.error);
        } else if (Internal::kRewritesValue<TypedCallResult<R>> && out.IsOk() &&
                   function != nullptr && function->result.kind == BindingTypeKind::Struct) {
            // Into the members of the function's last result, when the call was lent its tree
            // (FunctionInvoker::LendResultTree); a value of any other layout is built anew.
            RewriteStructMembers(out.value, out.value.value, &result.value,
                                 Internal::DescriptorFor<R>(function->result.descriptor), registry);
        } else {
            BindingResult value;
            ResultToValue(value, result.value, function, registry);
            out = std::move(value);
        }
        Internal::CopyResponse(out, result.status, std::move(result.contentType),
                               std::move(result.headers));
    }
};

template <>
struct HandlerResultTraits<CallResult> : Internal::UntypedResult {
    static void ToValue(BindingResult& out, CallResult& result,
                        const BindingFunctionDescriptor* /*function*/,
                        BindingRegistry* /*registry*/) {
        out = std::move(result.value);
    }
    static void ToCallResult(CallResult& out, CallResult& result,
                             const BindingFunctionDescriptor* /*function*/,
                             BindingRegistry* /*registry*/) {
        out = std::move(result);
    }
};

template <>
struct HandlerResultTraits<VoidCallResult> : Internal::UntypedResult {
    static void ToValue(BindingResult& out, VoidCallResult& result,
                        const BindingFunctionDescriptor* /*function*/,
                        BindingRegistry* /*registry*/) {
        out = CallResult(result).value;
    }
    static void ToCallResult(CallResult& out, VoidCallResult& result,
                             const BindingFunctionDescriptor* /*function*/,
                             BindingRegistry* /*registry*/) {
        out = CallResult(result);
    }
};

}  // namespace Ostrel
