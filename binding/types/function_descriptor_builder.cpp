/*
 * Fills a function descriptor's parameters one after another and appends its tags. `next_` is the
 * position the next SetParameter call writes, so calls must follow the parameter order.
 */
#include "binding/types/function_descriptor_builder.h"

#include <utility>

#include "common/hash.h"

namespace Ostrel {

// The source loses its descriptor, and the position carries over so that filling continues where
// it stopped.
BindingFunctionBuilder::BindingFunctionBuilder(BindingFunctionBuilder&& other) noexcept
    : function_(std::exchange(other.function_, nullptr)),
      next_(other.next_),
      existed_(other.existed_) {}

BindingFunctionBuilder& BindingFunctionBuilder::operator=(BindingFunctionBuilder&& other) noexcept {
    if (this != &other) {
        function_ = std::exchange(other.function_, nullptr);
        next_ = other.next_;
        existed_ = other.existed_;
    }
    return *this;
}

BindingFunctionBuilder& BindingFunctionBuilder::SetParameter(
    const char* name, const char* description, const BindingTypeReference* exportType) {
    if (IsOpen()) {
        std::vector<BindingParameter>& parameters = function_->parameters;
        // With two parameters and next_ at 2, the list grows to three.
        if (next_ >= parameters.size()) {
            parameters.resize(static_cast<size_t>(next_) + 1);
        }
        BindingParameter& parameter = parameters[next_];
        parameter.name = name != nullptr ? name : "";
        parameter.nameHash = HashName(parameter.name.c_str());
        parameter.description = description != nullptr ? description : "";
        // Null leaves the parameter's present export type alone.
        if (exportType != nullptr) {
            parameter.exportType = *exportType;
        }
        // Parameters added by the resize have no owner yet.
        parameter.owner = function_;
    }
    // Advances even when the builder is not open.
    ++next_;
    return *this;
}

BindingFunctionBuilder& BindingFunctionBuilder::AddTags(const std::vector<std::string>& tags) {
    if (IsOpen()) {
        function_->tags.insert(function_->tags.end(), tags.begin(), tags.end());
    }
    return *this;
}

}  // namespace Ostrel
