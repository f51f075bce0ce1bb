/*
 * Records a route's template, method and parameter locations while passing names, types and tags
 * to the base builder. Calls chain on one object, and the base's parameter index decides which
 * location slot a declaration fills, so parameters must be declared in signature order.
 */
#include "api/function_builder.h"

#include <utility>

namespace Ostrel {

// The base constructor takes only the base part, so other.record_ is still intact when exchanged.
// The moved-from builder is left without a record and can no longer write to it.
FunctionBuilder::FunctionBuilder(FunctionBuilder&& other) noexcept
    : BindingFunctionBuilder(std::move(other)), record_(std::exchange(other.record_, nullptr)) {}

FunctionBuilder& FunctionBuilder::operator=(FunctionBuilder&& other) noexcept {
    if (this != &other) {
        BindingFunctionBuilder::operator=(std::move(other));
        record_ = std::exchange(other.record_, nullptr);
    }
    return *this;
}

FunctionBuilder& FunctionBuilder::Path(std::string urlTemplate) {
    if (IsOpen()) {
        // "/items/" is stored as "/items", while "/" stays because its size is 1.
        if (urlTemplate.size() > 1 && urlTemplate.back() == '/') {
            urlTemplate.pop_back();
        }
        record_->urlTemplate = std::move(urlTemplate);
    }
    return *this;
}

FunctionBuilder& FunctionBuilder::Method(uint32_t code) {
    if (IsOpen()) {
        record_->method = static_cast<HttpMethod>(code);
        record_->methodName.clear();
    }
    return *this;
}

FunctionBuilder& FunctionBuilder::Argument(ArgumentLocation location, const char* name,
                                           const char* description,
                                           const BindingTypeReference* exportType) {
    if (IsOpen()) {
        std::vector<ArgumentLocation>& locations = record_->locations;
        // Skipped parameters default to Any: with no locations yet and Next() at 2, the list grows
        // to 3 entries and slots 0 and 1 are Any.
        if (locations.size() <= Next()) {
            locations.resize(static_cast<size_t>(Next()) + 1, ArgumentLocation::Any);
        }
        locations[Next()] = location;
    }
    // Called even when the record is closed, to keep the index moving, and after the location is
    // stored, because it advances Next().
    SetParameter(name, description, exportType);
    return *this;
}

FunctionBuilder& FunctionBuilder::PathArgument(const char* name, const char* description,
                                               const BindingTypeReference* exportType) {
    return Argument(ArgumentLocation::Path, name, description, exportType);
}

FunctionBuilder& FunctionBuilder::QueryArgument(const char* name, const char* description,
                                                const BindingTypeReference* exportType) {
    return Argument(ArgumentLocation::Query, name, description, exportType);
}

FunctionBuilder& FunctionBuilder::BodyArgument(const char* name, const char* description,
                                               const BindingTypeReference* exportType) {
    return Argument(ArgumentLocation::Body, name, description, exportType);
}

FunctionBuilder& FunctionBuilder::AddTags(const std::vector<std::string>& tags) {
    BindingFunctionBuilder::AddTags(tags);
    return *this;
}

}  // namespace Ostrel
