#pragma once

// Writes call results into HostResponse records and releases them. Every text and array of an
// encoded response comes from the memory layer and belongs to the response until its cleanup
// callback (ReleaseResponse) runs; an empty content type is one shared text, never freed.

#include <string>

namespace Ostrel {

class BindingRegistry;
class CallResult;
struct VoidCallResult;
struct HostResponse;

// Writes result into a zeroed response: the value (enum names from registry) or the error text
// with failed set, the status unchanged (0 stays 0), the content type (never null) and the
// headers in the map's order. Sets no cleanup callback: the dispatcher does.
void EncodeResponse(HostResponse* response, const CallResult& result,
                    const BindingRegistry* registry);

// The cleanup callback of every response the plugin fills: frees what the response holds and
// zeroes all of it, so a second call does nothing. Streams are not touched.
void ReleaseResponse(HostResponse* response);

// An error result with status 500 and the message, "Internal server error" when it is empty.
[[nodiscard]] VoidCallResult MakeInternalServerErrorResponse(const std::string& message);
// An error result with status 404 and the message, "Not found" when it is empty.
[[nodiscard]] VoidCallResult MakeNotFoundResponse(const std::string& message);
// MakeInternalServerErrorResponse of the text run through Format without arguments: "%%"
// becomes "%" and any other "%" ends the message.
[[nodiscard]] VoidCallResult MakeErrorResponse(const char* text);

}  // namespace Ostrel
