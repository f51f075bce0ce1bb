#pragma once

// The router's handler return kinds: a TypedCallResult<R> converts its value with R's caster; a
// CallResult or VoidCallResult carries no value of its own type and is registered as an untyped
// value (object).

#include <utility>

#include "api/call_result.h"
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
