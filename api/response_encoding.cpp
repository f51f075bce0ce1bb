/*
 * Turns a CallResult into the plain record the host reads, and later frees what that record holds.
 * EncodeResponse copies texts and headers into memory that ReleaseResponse gives back. One shared
 * empty text stands in for a failed copy, and the release path knows it by its address, so it must
 * stay a single object. The Make functions build failed results with a status and a message.
 */
#include "api/response_encoding.h"

#include <cstring>

#include "abi/host_boundary.h"
#include "api/call_result.h"
#include "binding/bridge/host_value.h"
#include "binding/bridge/host_value_conversion.h"
#include "common/format.h"
#include "common/memory.h"

namespace Ostrel {
namespace {

// The content type of every response whose result has none.
constexpr char kEmptyText[] = "";

// A copy the response owns; an empty text if memory runs out, so the host never reads null.
const char* OwnedCopy(const std::string& text) {
    const char* copy = MemStrDup(text.c_str());
    return copy != nullptr ? copy : kEmptyText;
}

void FreeOwnedText(const char* text) {
    if (text != nullptr && text != kEmptyText) {
        MemFree(const_cast<char*>(text));
    }
}

void EncodeHeaders(HostResponse* response, const ResponseHeaders& headers) {
    if (headers.empty()) {
        return;
    }
    // Multiplied in 64 bits because MemAlloc takes a 32-bit size: a wrapped product would give an
    // array too small for the loop below. Too many headers, like a failed allocation, leave the
    // response without headers.
    const uint64_t bytes = static_cast<uint64_t>(headers.size()) * sizeof(HostHeaderEntry);
    if (bytes > UINT32_MAX) {
        return;
    }
    auto* entries = static_cast<HostHeaderEntry*>(MemAlloc(static_cast<uint32_t>(bytes)));
    if (entries == nullptr) {
        return;
    }
    uint32_t count = 0;
    for (const auto& [name, value] : headers) {
        entries[count].name = OwnedCopy(name);
        entries[count].value = OwnedCopy(value);
        ++count;
    }
    // Set only once the entries are filled, so the early returns above leave both fields as the
    // zeroed response had them.
    response->headers = entries;
    response->headerCount = count;
}

// The fallback replaces only an empty message, so the host gets some error text either way.
VoidCallResult ErrorResult(const std::string& message, const char* fallback, uint32_t status) {
    VoidCallResult result;
    result.ok = 0;
    result.error = message.empty() ? std::string(fallback) : message;
    result.status = status;
    return result;
}

}  // namespace

void EncodeResponse(HostResponse* response, const CallResult& result,
                    const BindingRegistry* registry) {
    if (!result.IsOk()) {
        SetHostValueResultError(response->result, result.GetErrorMessage());
    } else {
        // Fails only when memory runs out, and then leaves its message in the result.
        static_cast<void>(
            ToHostValue(response->result, response->result.value, result.value.value, registry));
    }
    response->flag = 0;
    response->mode = 0;
    // The response parts are written for failed results too, so a 404 keeps its status and
    // headers.
    const CallResponse& parts = result.Response();
    response->status = parts.status;
    response->contentType = parts.contentType.empty() ? kEmptyText : OwnedCopy(parts.contentType);
    EncodeHeaders(response, parts.headers);
}

void ReleaseResponse(HostResponse* response) {
    FreeHostValueResult(response->result);
    if (response->contentType != nullptr && *response->contentType != '\0') {
        FreeOwnedText(response->contentType);
    }
    if (response->headers != nullptr) {
        for (uint32_t i = 0; i < response->headerCount; ++i) {
            // A name or value may be the shared empty text, which FreeOwnedText leaves alone.
            FreeOwnedText(response->headers[i].name);
            FreeOwnedText(response->headers[i].value);
        }
        MemFree(response->headers);
    }
    std::memset(static_cast<void*>(response), 0, sizeof(HostResponse));
}

VoidCallResult MakeInternalServerErrorResponse(const std::string& message) {
    return ErrorResult(message, "Internal server error", 500);
}

VoidCallResult MakeNotFoundResponse(const std::string& message) {
    return ErrorResult(message, "Not found", 404);
}

// A null text counts as empty and so ends as the fallback message with status 500.
VoidCallResult MakeErrorResponse(const char* text) {
    return MakeInternalServerErrorResponse(Format(text != nullptr ? text : ""));
}

}  // namespace Ostrel
