#pragma once

// The native argument record of a handler signature: one member per parameter, in order, and
// the operations both invoker kinds share over it. Each record type has its own parse and its
// own deleter, so a record is only ever freed as the type it was made as.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "binding/converters/composite_converters.h"
#include "binding/types/binding_converter.h"
#include "binding/types/type_descriptor.h"
#include "binding/value/binding_property.h"
#include "binding/value/binding_result.h"

namespace Ostrel {

class BindingRegistry;

namespace Internal {

template <typename... Args>
using ArgumentRecord = std::tuple<std::remove_cvref_t<Args>...>;

// Optional parameters (absent when their value is empty) are marked so in their signature.
template <typename T>
inline constexpr uint8_t kOptionalParameter = 0;
template <typename T>
inline constexpr uint8_t kOptionalParameter<std::optional<T>> = 1;

// Where the parameters' names and types come from: the function's signature when the invoker
// has one, else "" and no type.
struct ParameterSource {
    const BindingFunctionDescriptor* function;
    BindingRegistry* registry;

    [[nodiscard]] const char* Name(uint32_t index) const {
        return function != nullptr ? function->GetParameterName(index) : "";
    }
    [[nodiscard]] BindingTypeDescriptor* Type(uint32_t index) const {
        return function != nullptr ? function->GetParameterType(index) : nullptr;
    }
};

// A new record with default members, then each value converted into its member in turn; after
// the first failure the later members keep their defaults. The record comes back either way.
template <typename... Args>
[[nodiscard]] ArgumentRecord<Args...>* ParseArgumentRecord(
    BindingResult& status, const std::vector<BindingProperty>& values,
    const ParameterSource& source) {
    auto* record = new ArgumentRecord<Args...>();
    [&]<size_t... I>(std::index_sequence<I...>) {
        (
            [&] {
                using Argument = std::tuple_element_t<I, ArgumentRecord<Args...>>;
                const BindingProperty& value =
                    I < values.size() ? values[I] : BindingProperty::EmptyValue();
                BindingCaster<Argument>::FromValue(
                    status, std::get<I>(*record), value, source.Name(static_cast<uint32_t>(I)),
                    source.Type(static_cast<uint32_t>(I)), source.registry);
            }(),
            ...);
    }
    (std::index_sequence_for<Args...>{});
    return record;
}

// Keyed by the record type, not the handler's parameter types, so handlers taking a string by
// value or by reference share one deleter.
template <typename Record>
void DeleteArgumentRecord(void* record) {
    delete static_cast<Record*>(record);
}

template <typename T>
struct IsVector : std::false_type {};
template <typename T, typename A>
struct IsVector<std::vector<T, A>> : std::true_type {};

// Collections are handed over; strings go by reference and scalars by value.
template <typename T>
decltype(auto) PassMember(T& member) {
    if constexpr (IsVector<T>::value) {
        return std::move(member);
    } else {
        return (member);
    }
}

// Calls the handler with the record's members in parameter order.
template <typename Function, typename Record>
decltype(auto) CallWithRecord(Function& handler, Record& record) {
    return [&]<size_t... I>(std::index_sequence<I...>)->decltype(auto) {
        return handler(PassMember(std::get<I>(record))...);
    }
    (std::make_index_sequence<std::tuple_size_v<Record>>{});
}

// Sets the native type of every parameter of a new signature.
template <typename... Args>
void SetParameterTypes(BindingFunctionDescriptor& function, const BindingRegistry* registry) {
    [&]<size_t... I>(std::index_sequence<I...>) {
        (function.SetParameterType(
             static_cast<uint32_t>(I),
             BindingCaster<std::remove_cvref_t<Args>>::TypeReference(registry),
             kOptionalParameter<std::remove_cvref_t<Args>>),
         ...);
    }
    (std::index_sequence_for<Args...>{});
}

}  // namespace Internal
}  // namespace Ostrel
