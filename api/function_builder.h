#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "api/function_record.h"
#include "api/http_method.h"
#include "binding/types/function_descriptor_builder.h"

namespace Ostrel {

struct BindingTypeReference;

// What a route registration returns: describes the function's signature (through its base) and
// its record. When the record existed before this registration (an earlier one produced the same
// function name), nothing here changes the record or the signature; the parameter index still
// advances so a chain of declarations stays aligned.
class FunctionBuilder : public BindingFunctionBuilder {
public:
    FunctionBuilder(BindingFunctionDescriptor* function, uint32_t next, bool existed,
                    FunctionRecord* record)
        : BindingFunctionBuilder(function, next, existed), record_(record) {}
    FunctionBuilder(FunctionBuilder&& other) noexcept;
    FunctionBuilder& operator=(FunctionBuilder&& other) noexcept;

    [[nodiscard]] FunctionRecord* Record() const { return record_; }

    // Stores the template, without one trailing "/" unless it is the whole text.
    FunctionBuilder& Path(std::string urlTemplate);
    // Sets the method and clears the method name.
    FunctionBuilder& Method(uint32_t code);
    FunctionBuilder& Method(HttpMethod method) { return Method(static_cast<uint32_t>(method)); }

    // Declare the next parameter, bound from the path, the query or the body, and name it.
    FunctionBuilder& PathArgument(const char* name, const char* description,
                                  const BindingTypeReference* exportType = nullptr);
    FunctionBuilder& QueryArgument(const char* name, const char* description,
                                   const BindingTypeReference* exportType = nullptr);
    FunctionBuilder& BodyArgument(const char* name, const char* description,
                                  const BindingTypeReference* exportType = nullptr);

    FunctionBuilder& AddTags(const std::vector<std::string>& tags);

private:
    [[nodiscard]] bool IsOpen() const { return record_ != nullptr && !Existed(); }
    FunctionBuilder& Argument(ArgumentLocation location, const char* name, const char* description,
                              const BindingTypeReference* exportType);

    FunctionRecord* record_;
};

}  // namespace Ostrel
