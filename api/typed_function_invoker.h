#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "api/call_result.h"
#include "api/function_invoker.h"
#include "api/internal/handler_result.h"
#include "binding/converters/argument_record.h"
#include "binding/types/static_type.h"
#include "binding/value/binding_result.h"

namespace Ostrel {

// The router's invoker of one handler signature Ret(Args...), holding a copy of the handler.
template <typename Ret, typename... Args>
class TypedFunctionInvoker final : public FunctionInvoker {
public:
    using Handler = std::function<Ret(Args...)>;
    using Record = Internal::ArgumentRecord<Args...>;

    TypedFunctionInvoker(FunctionRecord* record, ApiRouter* router, Handler handler)
        : FunctionInvoker(record, router), handler_(std::move(handler)) {}

    [[nodiscard]] void* ParseArguments(CallResult& result,
                                       const std::vector<BindingProperty>& arguments,
                                       uint32_t /*clientHandle*/) override {
        return Internal::ParseArgumentRecord<Args...>(result.value, arguments,
                                                      {Descriptor(), Registry()});
    }

    // A handler that returns nothing leaves the result as the caller made it.
    void Invoke(CallResult& result, void* /*context*/, void* arguments,
                uint32_t /*clientHandle*/) override {
        Record& record = *static_cast<Record*>(arguments);
        // Decided at compile time, since a void handler has no value to keep in a variable.
        if constexpr (std::is_void_v<Ret>) {
            Internal::CallWithRecord(handler_, record);
        } else {
            // A named local because ToCallResult takes a non-const reference and may move parts
            // out of it.
            Ret handlerResult = Internal::CallWithRecord(handler_, record);
            HandlerResultTraits<Ret>::ToCallResult(result, handlerResult, Descriptor(), Registry());
        }
    }

    void DeleteArguments(void* arguments) override {
        Internal::DeleteArgumentRecord<Record>(arguments);
    }

    [[nodiscard]] bool RewritesResult() const override {
        return Internal::kRewritesValue<Ret> && Descriptor() != nullptr &&
               Descriptor()->result.kind == BindingTypeKind::Struct;
    }

    // Points at the member itself, so it is valid only while this invoker lives.
    [[nodiscard]] void* Target() override { return &handler_; }

    // Invoke ignores its context, so the type reported is void.
    [[nodiscard]] const StaticTypeRecord* ContextType() const override {
        return StaticType<void>::Get();
    }

private:
    Handler handler_;
};

}  // namespace Ostrel
