#pragma once

#include <cstdint>
#include <string>

#include "binding/value/binding_property.h"

namespace Ostrel {

// The result of a conversion: a value and an ok flag. A failed result holds a structure whose
// member "error" is the message.
class [[nodiscard]] BindingResult {
public:
    BindingResult() : ok(1) {}
    BindingResult(const BindingProperty& result) : value(result), ok(1) {}
    BindingResult(BindingProperty&& result) : value(std::move(result)), ok(1) {}
    BindingResult(const BindingResult& other) : value(other.value), ok(other.ok) {}
    BindingResult(BindingResult&& other) noexcept : value(std::move(other.value)), ok(other.ok) {}
    BindingResult& operator=(const BindingResult& other);
    BindingResult& operator=(BindingResult&& other) noexcept;
    ~BindingResult() = default;

    // A failed result with the message.
    static BindingResult Error(const std::string& message);

    bool IsOk() const { return ok != 0; }
    void SetError(const std::string& message);
    // "" when ok or when "error" is not a string.
    const std::string& GetErrorMessage() const;
    // Empty value, ok.
    void Reset();

    BindingProperty value;
    uint8_t ok;
};

}  // namespace Ostrel
