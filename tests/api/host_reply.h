#pragma once

// What a host reads back from a HostResponse, in a form test tables can compare.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "abi/host_boundary.h"
#include "binding/bridge/host_value.h"
#include "binding/bridge/host_value_conversion.h"
#include "binding/codecs/json_writer.h"
#include "binding/value/binding_property.h"

namespace Ostrel {

struct HostReply {
    bool failed = false;
    std::string error;
    std::string json;  // the value as compact JSON text, when there is no error
    uint32_t status = 0;
    bool contentTypeNull = false;
    std::string contentType;
    std::vector<std::string> headers;  // "name=value" in the response's order
};

inline HostReply ReadHostReply(const HostResponse& response) {
    HostReply reply;
    reply.failed = response.result.failed != 0;
    if (response.result.error != nullptr) {
        reply.error = response.result.error;
    } else {
        HostValueResult error{};
        BindingProperty value;
        EXPECT_TRUE(FromHostValue(error, value, response.result.value, "result"));
        FreeHostValueResult(error);
        reply.json = ToJson(value, nullptr, nullptr);
    }
    reply.status = response.status;
    reply.contentTypeNull = response.contentType == nullptr;
    reply.contentType = response.contentType != nullptr ? response.contentType : "";
    for (uint32_t i = 0; i < response.headerCount; ++i) {
        reply.headers.push_back(std::string(response.headers[i].name) + "=" +
                                response.headers[i].value);
    }
    return reply;
}

}  // namespace Ostrel
