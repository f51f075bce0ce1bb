#pragma once

// What handlers return and the router hands to the host.
//
// A handler returns a TypedCallResult<R> (a native value of R, converted by the router), a
// VoidCallResult or CallResult without a value, or nothing. Every kind carries an HTTP status
// (0 unless the handler sets one; 0 reaches the host unchanged), a content type and response
// headers, which the router copies into the response also when the result failed.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>

#include "binding/value/binding_result.h"

namespace Ostrel {

using ResponseHeaders = std::unordered_map<std::string, std::string>;

// The parts of a result that describe the response rather than its value.
struct CallResponse {
    uint32_t status = 0;
    std::string contentType;
    ResponseHeaders headers;
};

// The result of a handler without a value. ok is 1 on success; otherwise error is the message.
struct [[nodiscard]] VoidCallResult {
    std::string error;
    uint32_t status = 0;
    std::string contentType;
    ResponseHeaders headers;
    uint8_t ok = 1;
};

// The result of one call as a value: on failure the value is a structure whose member "error"
// holds the message. A new result is ok and empty, with status 0, no content type and no headers.
class [[nodiscard]] CallResult {
public:
    CallResult() = default;
    // An empty ok value, or an error with the message; the response parts are carried over.
    CallResult(const VoidCallResult& result);

    // Replaces the value and its ok flag only.
    CallResult& operator=(const BindingResult& result);
    CallResult& operator=(BindingResult&& result);

    // Makes the value an error with the message; the response parts stay as they are.
    void SetError(const std::string& message) { value.SetError(message); }
    [[nodiscard]] bool IsOk() const { return value.IsOk(); }
    // "" when ok.
    [[nodiscard]] const std::string& GetErrorMessage() const { return value.GetErrorMessage(); }

    [[nodiscard]] CallResponse& Response() { return response; }
    [[nodiscard]] const CallResponse& Response() const { return response; }

    // Compares the values alone: the ok flags and the response parts play no part, so any
    // result with an empty value equals EmptyCallResult and an error result never does.
    [[nodiscard]] bool operator==(const CallResult& other) const {
        return value.value == other.value.value;
    }

    BindingResult value;
    CallResponse response;
};

// The result of handlers that succeed without a value: ok, empty, status 0, no content type and
// no headers. Built when the library is loaded and never changed; handlers return copies.
extern const CallResult EmptyCallResult;

// The result of a handler with a value of R. ok clear means value is not valid and error holds
// the message; the router then converts nothing but still copies the response parts.
template <typename R>
struct [[nodiscard]] TypedCallResult {
    TypedCallResult() = default;
    TypedCallResult(const R& result) : value(result) {}
    TypedCallResult(R&& result) : value(std::move(result)) {}
    // An error result (or, when its ok is set, a default value) with the response parts.
    TypedCallResult(const VoidCallResult& result)
        : error(result.error),
          status(result.status),
          contentType(result.contentType),
          headers(result.headers),
          ok(result.ok != 0) {}

    R value{};
    std::string error;
    uint32_t status = 0;
    std::string contentType;
    ResponseHeaders headers;
    bool ok = true;
};

}  // namespace Ostrel
