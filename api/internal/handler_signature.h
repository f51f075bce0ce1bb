#pragma once

#include <functional>
#include <type_traits>

namespace Ostrel {
namespace Internal {

// The signature Ret(Args...) of a handler: a function, a function pointer, a std::function or a
// function object with one call operator.
template <typename F>
struct HandlerSignature : HandlerSignature<decltype(&std::remove_cvref_t<F>::operator())> {};

template <typename Ret, typename... Args>
struct HandlerSignature<Ret(Args...)> {
    using Result = Ret;
    using Function = std::function<Ret(Args...)>;
    static constexpr size_t kParameterCount = sizeof...(Args);
};

template <typename Ret, typename... Args>
struct HandlerSignature<Ret (*)(Args...)> : HandlerSignature<Ret(Args...)> {};
template <typename Ret, typename... Args>
struct HandlerSignature<Ret (&)(Args...)> : HandlerSignature<Ret(Args...)> {};
template <typename C, typename Ret, typename... Args>
struct HandlerSignature<Ret (C::*)(Args...)> : HandlerSignature<Ret(Args...)> {};
template <typename C, typename Ret, typename... Args>
struct HandlerSignature<Ret (C::*)(Args...) const> : HandlerSignature<Ret(Args...)> {};

// The std::function a typed invoker stores for a handler of type F.
template <typename F>
using HandlerFunction = typename HandlerSignature<std::decay_t<F>>::Function;

}  // namespace Internal
}  // namespace Ostrel
