#pragma once

// Route registration: one statement declares an API function by method, URL template and
// handler, and returns the FunctionBuilder on which the caller then declares where each
// parameter comes from:
//
//   api.AddRoute<HttpMethod::Get>("/kiv-loot/v1/player-loot/{lootId}", handler)
//       .PathArgument("lootId", "");
//
// Behind it the function's signature is found or registered in the registry with the handler's
// parameter and result types and a binding invoker, and the router's record is found or made
// with a router invoker; both invokers hold a copy of the handler. A second registration of the
// same function name changes nothing and keeps the first handler.
//
// A handler is any function object with one call operator. It takes its parameters as string,
// vector of strings, optional int32, bool, int64 or any other type with a BindingCaster, and
// returns a TypedCallResult<R>, a CallResult or VoidCallResult (registered as an untyped value),
// or nothing. Register the enums and structures it returns before the route: a result type
// reference made earlier carries no descriptor, and such a result then fails to convert.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "api/api_router.h"
#include "api/function_builder.h"
#include "api/function_name.h"
#include "api/http_method.h"
#include "api/internal/handler_result.h"
#include "api/internal/handler_signature.h"
#include "api/typed_function_invoker.h"
#include "binding/converters/typed_binding_invoker.h"
#include "binding/types/binding_registry.h"
#include "binding/types/function_descriptor_builder.h"

namespace Ostrel {
namespace Internal {

template <typename Handler>
struct Registrar;

template <typename Ret, typename... Args>
struct Registrar<std::function<Ret(Args...)>> {
    using Handler = std::function<Ret(Args...)>;

    static BindingFunctionBuilder FindOrRegister(BindingRegistry& registry, const char* name,
                                                 const Handler& handler) {
        BindingFunctionDescriptor* descriptor = registry.FindFunction(name);
        const bool existed = descriptor != nullptr;
        if (!existed) {
            descriptor = registry.RegisterFunction(name, sizeof...(Args));
            DescribeSignature<Ret, Args...>(*descriptor, &registry);
            descriptor->invoker =
                std::make_unique<TypedBindingInvoker<Ret, Args...>>(descriptor, &registry, handler);
        }
        return BindingFunctionBuilder(descriptor, 0, existed);
    }

    static FunctionBuilder Register(ApiRouter& router, const char* name, const Handler& handler) {
        BindingFunctionBuilder signature = FindOrRegister(router, name, handler);
        BindingFunctionDescriptor* descriptor = signature.Descriptor();
        FunctionRecord* record = router.FindFunction(descriptor);
        const bool existed = record != nullptr;
        if (!existed) {
            record = router.AddFunction(descriptor);
            record->invoker =
                std::make_unique<TypedFunctionInvoker<Ret, Args...>>(record, &router, handler);
        }
        FunctionBuilder builder(descriptor, signature.Next(), existed, record);
        signature.Release();
        return builder;
    }
};

template <typename F>
using RegistrarFor = Registrar<Internal::HandlerFunction<F>>;

}  // namespace Internal

// The signature step: finds the function of that name, or registers it with the handler's
// types and a binding invoker. The builder is marked existed when the name was found.
template <typename F>
BindingFunctionBuilder FindOrRegisterFunction(BindingRegistry& registry, const char* name,
                                              F&& handler) {
    return Internal::RegistrarFor<F>::FindOrRegister(
        registry, name, Internal::HandlerFunction<F>(std::forward<F>(handler)));
}

// The signature and record step: the builder is marked existed when the router already held a
// record for the signature, whose invoker then stays.
template <typename F>
FunctionBuilder RegisterRouteFunction(ApiRouter& router, const char* name, F&& handler) {
    return Internal::RegistrarFor<F>::Register(
        router, name, Internal::HandlerFunction<F>(std::forward<F>(handler)));
}

// Registers routes into a router, tagging each new function with the plugin's tags.
struct Api {
    ApiRouter* router = nullptr;
    const std::vector<std::string>* tags = nullptr;

    // The function is named after the method and path (GET "/kiv-loot/v1/player-loot/{lootId}"
    // is GetKivLootV1PlayerLootByLootId).
    template <HttpMethod M, typename F>
    FunctionBuilder AddRoute(const char* path, F&& handler) const {
        const char* text = path != nullptr ? path : "";
        const std::string name = FunctionNameFromRoute(static_cast<uint32_t>(M), text);
        FunctionBuilder builder =
            RegisterRouteFunction(*router, name.c_str(), std::forward<F>(handler));
        builder.Path(text).Method(M);
        if (tags != nullptr) {
            builder.AddTags(*tags);
        }
        return builder;
    }
};

}  // namespace Ostrel
