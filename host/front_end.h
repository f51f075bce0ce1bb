#pragma once

// The front end's side of an API call into a plugin: what the host sends through an exported
// function's callback, and what it reads back from the response.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "abi/host_boundary.h"
#include "binding/value/binding_property.h"

namespace Ostrel::Host {

// The boundary's method codes (HttpMethod); Other is named by FrontEndRequest::methodName.
using Method = HttpMethod;

// The code of a method name ("GET" -> Get, case-sensitive), Other for any other name.
[[nodiscard]] Method MethodFromName(const std::string& name);

struct FrontEndArgument {
    std::string name;  // empty for a positional argument
    BindingProperty value;
};

struct FrontEndRequest {
    FrontEndRequest() = default;
    FrontEndRequest(Method callMethod, std::string callUrl, std::string callBody = {})
        : method(callMethod), url(std::move(callUrl)), body(std::move(callBody)) {}

    Method method = Method::Get;
    std::string url;   // path and query
    std::string body;  // sent as is; empty means no body
    // Defaults to "application/json" when there is a body.
    std::string contentType;
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<FrontEndArgument> arguments;
    std::string methodName;  // for Method::Other
};

struct FrontEndResponse {
    bool routed = false;  // false: no exported function matched, the plugin was not called
    uint32_t status = 0;
    bool failed = false;
    std::string error;     // the response's error text when failed
    BindingProperty body;  // the result value when not failed
    bool contentTypeNull = false;
    std::string contentType;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string function;  // the exported function that answered

    // The body as compact JSON ("" for an empty body).
    [[nodiscard]] std::string BodyJson() const;
    // "200 {json}" or "500 error: text": the form of the transcript.
    [[nodiscard]] std::string Summary() const;
};

// The URL without its query.
[[nodiscard]] std::string UrlPath(const std::string& url);
// The non-empty pieces between the "/" of a path: leading, trailing and doubled "/" give none.
[[nodiscard]] std::vector<std::string> PathSegments(const std::string& path);

// Whether a URL path matches an exported template: segment by segment, a "{name}" segment
// taking any one non-empty segment, the others compared exactly. The query is not part of the
// path. Returns the number of literal segments matched (more is a better match), or -1.
[[nodiscard]] int MatchUrlTemplate(const std::string& urlTemplate, const std::string& url);

}  // namespace Ostrel::Host
