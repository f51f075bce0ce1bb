#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "binding/types/type_descriptor.h"

namespace Ostrel {

// Names and describes the parameters of a function signature, one call per parameter in order.
// Over a signature registered before it is marked existed: it changes nothing, but SetParameter
// still moves on to the next parameter so a chain of calls stays aligned. The router's function
// builder takes over {Descriptor, Next, Existed} and then calls Release.
class BindingFunctionBuilder {
public:
    BindingFunctionBuilder(BindingFunctionDescriptor* function, uint32_t next, bool existed)
        : function_(function), next_(next), existed_(existed ? 1 : 0) {}
    BindingFunctionBuilder(BindingFunctionBuilder&& other) noexcept;
    BindingFunctionBuilder& operator=(BindingFunctionBuilder&& other) noexcept;
    BindingFunctionBuilder(const BindingFunctionBuilder&) = delete;
    BindingFunctionBuilder& operator=(const BindingFunctionBuilder&) = delete;
    ~BindingFunctionBuilder() = default;

    [[nodiscard]] BindingFunctionDescriptor* Descriptor() const { return function_; }
    [[nodiscard]] uint32_t Next() const { return next_; }
    [[nodiscard]] bool Existed() const { return existed_ != 0; }
    void Release() { function_ = nullptr; }

    // Names the next parameter (growing the list when needed); the export type, when given, is
    // what the API description shows instead of the native type.
    BindingFunctionBuilder& SetParameter(const char* name, const char* description,
                                         const BindingTypeReference* exportType = nullptr);
    BindingFunctionBuilder& AddTags(const std::vector<std::string>& tags);

private:
    [[nodiscard]] bool IsOpen() const { return function_ != nullptr && existed_ == 0; }

    BindingFunctionDescriptor* function_;
    uint32_t next_;
    uint8_t existed_;
};

}  // namespace Ostrel
