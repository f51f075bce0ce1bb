/*
 * SetUp registers a few functions, gives each an EchoInvoker and exports the router into
 * description_. Call then looks up a descriptor by name, builds a HostRequest over its own local
 * arrays, runs the callback and copies the response into a HostReply before releasing it.
 * EchoInvoker passes the bound arguments on as an untyped pointer, from ParseArguments through
 * Invoke to DeleteArguments, so a reply shows exactly what the dispatcher bound. The export has to
 * come before the first Call, since the lookup walks the exported list.
 */
#pragma once

// A router with hand-made functions whose invoker echoes the bound arguments, exported and
// called the way the host calls: through the descriptors' callbacks with HostRequest records
// built here, reading back only the HostResponse.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "abi/host_boundary.h"
#include "api/api_dispatch.h"
#include "api/api_export.h"
#include "api/api_router.h"
#include "api/call_result.h"
#include "api/function_record.h"
#include "api/response_encoding.h"
#include "binding/bridge/host_value_conversion.h"
#include "binding/types/static_type.h"
#include "binding/types/type_descriptor.h"
#include "binding/value/binding_property.h"
#include "binding/value/binding_result.h"
#include "tests/api/host_reply.h"

namespace Ostrel::Testing {

// Answers with the bound arguments: a structure of every parameter that holds a value, by name.
class EchoInvoker : public FunctionInvoker {
public:
    using FunctionInvoker::FunctionInvoker;

    // The structure is allocated here and freed by DeleteArguments; since it travels as void*, all
    // three methods must agree on BindingProperty. Names are taken by index, so arguments may not
    // outnumber the function's parameters. Empty arguments are left out, which lets a test tell an
    // unbound parameter from a bound one.
    void* ParseArguments(CallResult&, const std::vector<BindingProperty>& arguments,
                         uint32_t) override {
        auto* bound = new BindingProperty;
        bound->MakeStructure();
        const auto& parameters = record_->function->parameters;
        for (size_t i = 0; i < arguments.size(); ++i) {
            if (!arguments[i].IsEmpty()) {
                (*bound)[parameters[i].name] = arguments[i];
            }
        }
        return bound;
    }
    void Invoke(CallResult& result, void*, void* arguments, uint32_t) override {
        // Assigning a BindingResult makes the call a success and leaves response parts already set
        // on the result in place.
        result = BindingResult(*static_cast<BindingProperty*>(arguments));
    }
    void DeleteArguments(void* arguments) override {
        delete static_cast<BindingProperty*>(arguments);
    }
    // There is no separate object to call into, so the invoker offers itself as a target that is
    // not null.
    void* Target() override { return this; }
    const StaticTypeRecord* ContextType() const override { return StaticType<void>::Get(); }
};

// Packed members may sit unaligned: the assertions take copies, never references.
template <class T>
T Value(T member) {
    return member;
}
inline const char* Text(const char* member) { return member; }

struct Item {
    int32_t id;
};

struct ParameterSpec {
    const char* name;
    BindingTypeKind kind;
    ArgumentLocation location;
    // Last and defaulted, so a parameter row may leave it out and is then required.
    uint8_t optional = 0;
};

using Headers = std::vector<std::pair<const char*, const char*>>;
struct NamedArgument {
    const char* name;  // null for a positional argument
    // Sent as a pointer and a length into this string, so it has to outlive the callback.
    std::string text;  // a string value
};

class ApiDispatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One function with a parameter for each of the path, query, header, body, reserved and
        // any locations, so a single call can show where a value may come from. The next function
        // shares the URL template and differs in method, so the two can be told apart only by
        // method.
        AddFunction("PostItemsById", "/items/{id}", HttpMethod::Post,
                    {{"id", BindingTypeKind::String, ArgumentLocation::Path},
                     {"flag", BindingTypeKind::Bool, ArgumentLocation::Query},
                     {"count", BindingTypeKind::Int64, ArgumentLocation::Any},
                     {"filter", BindingTypeKind::Struct, ArgumentLocation::Query},
                     {"list", BindingTypeKind::Vector, ArgumentLocation::Any},
                     {"x-id", BindingTypeKind::String, ArgumentLocation::Header},
                     {"Token", BindingTypeKind::String, ArgumentLocation::Any},
                     {"payload", BindingTypeKind::Object, ArgumentLocation::Body},
                     {"extra", BindingTypeKind::String, ArgumentLocation::Reserved},
                     {"opt", BindingTypeKind::Bool, ArgumentLocation::Query, 1}});
        AddFunction("GetItemsById", "/items/{id}", HttpMethod::Get,
                    {{"id", BindingTypeKind::String, ArgumentLocation::Path}});
        AddFunction("GetPing", "", HttpMethod::None, {});
        // HttpMethod::Other has no name of its own, so the actual word is kept in methodName.
        AddFunction("PurgeCache", "/cache", HttpMethod::Other, {})->methodName = "PURGE";
        router_.RegisterType<Item>("Item");
        // Comes last so that the description covers the functions and the type registered above.
        router_.ExportApi(description_);
    }

    // The parameter count goes in first, because the loop fills function->parameters and
    // record->locations by index and both must already have that size. The two run in parallel:
    // entry i of each describes the same parameter.
    FunctionRecord* AddFunction(const char* name, const char* urlTemplate, HttpMethod method,
                                const std::vector<ParameterSpec>& parameters) {
        BindingFunctionDescriptor* function =
            router_.RegisterFunction(name, static_cast<uint32_t>(parameters.size()));
        FunctionRecord* record = router_.AddFunction(function);
        for (size_t i = 0; i < parameters.size(); ++i) {
            function->parameters[i].name = parameters[i].name;
            function->parameters[i].type.kind = parameters[i].kind;
            function->parameters[i].optional = parameters[i].optional;
            record->locations[i] = parameters[i].location;
        }
        record->urlTemplate = urlTemplate;
        record->method = method;
        // The invoker reads the parameter names back through this record when it echoes, and the
        // record owns it.
        record->invoker = std::make_unique<EchoInvoker>(record, &router_);
        return record;
    }

    const HostFunctionDescriptor* Descriptor(const std::string& name) const {
        for (const HostFunctionEntry* entry = &description_.functions->entry; entry != nullptr;
             entry = entry->next) {
            if (name == entry->name) {
                // The list links the entries, not the descriptors; the cast back holds only while
                // entry is at the very start of HostFunctionDescriptor.
                return reinterpret_cast<const HostFunctionDescriptor*>(entry);
            }
        }
        return nullptr;
    }

    // One call through the descriptor's callback; the response is released the host's way.
    HostReply Call(const char* function, uint32_t method, const char* url,
                   const Headers& headers = {}, const std::vector<NamedArgument>& arguments = {},
                   const char* contentType = nullptr, const std::string* body = nullptr) const {
        const HostFunctionDescriptor* descriptor = Descriptor(function);
        EXPECT_NE(descriptor, nullptr) << function;
        // The request points into this vector and argumentEntries, so both have to live until the
        // response has been read and released.
        std::vector<HostHeaderEntry> headerEntries;
        for (const auto& [name, value] : headers) {
            headerEntries.push_back({name, value});
        }
        std::vector<HostArgumentEntry> argumentEntries(arguments.size());
        for (size_t i = 0; i < arguments.size(); ++i) {
            argumentEntries[i].name = arguments[i].name;
            argumentEntries[i].value = HostValue{};
            // The request only lends the text: the bytes stay in the caller's arguments and are
            // not allocated for the host value.
            argumentEntries[i].value.kind = kHostBorrowedString;
            argumentEntries[i].value.payload.string = {
                arguments[i].text.c_str(), static_cast<uint32_t>(arguments[i].text.size())};
        }
        HostRequest request{};
        request.method = method;
        request.url = url;
        request.arguments = argumentEntries.empty() ? nullptr : argumentEntries.data();
        request.argumentCount = static_cast<uint32_t>(argumentEntries.size());
        // The callback is a plain function pointer, so the context is what ties the call to this
        // router and function.
        request.context = descriptor->entry.context;
        request.headers = headerEntries.empty() ? nullptr : headerEntries.data();
        request.headerCount = static_cast<uint32_t>(headerEntries.size());
        request.contentType = contentType;
        // Without a body the pointer stays null and the length 0; an empty string gives length 0
        // as well, but a pointer that is not null.
        if (body != nullptr) {
            request.body = reinterpret_cast<const uint8_t*>(body->data());
            request.bodyLength = static_cast<uint32_t>(body->size());
        }
        request.clientHandle = 7;
        HostResponse response{};
        descriptor->callback(&response, &request);
        // The reply copies the texts into its own strings, so this has to happen before cleanup
        // releases them.
        HostReply reply = ReadHostReply(response);
        EXPECT_TRUE(Value(response.cleanup) == &ReleaseResponse);
        response.cleanup(&response);
        return reply;
    }

    ApiRouter router_;
    ApiDescription description_{};
};

// Method codes as the host sends them; HttpMethodName gives "GET" for 2 and "POST" for 6.
inline constexpr uint32_t kGet = 2;
inline constexpr uint32_t kPost = 6;

}  // namespace Ostrel::Testing
